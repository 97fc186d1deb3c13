// What the page's tests share, whatever browser they drive: pictures and sound read from the
// recorder's files, the first difference between two frames, and the recorder's replay of a run
// file (every present hashed as it streams, every sample).
'use strict';
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');

function firstDifference(a, b) {
  if (a.length !== b.length) return `lengths ${a.length} and ${b.length}`;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) {
      const hex = (v) => '0x' + v.toString(16).padStart(6, '0');
      return `pixel (${i % 256}, ${Math.floor(i / 256)}): page ${hex(a[i])}, recorder ${hex(b[i])}`;
    }
  }
  return null;
}

// A recorder PNG (or the part `crop` of a screenshot, WxH+X+Y) as 0x00RRGGBB words (through
// ImageMagick).
function pngWords(file, crop) {
  const cut = crop ? ['-crop', crop, '+repage'] : [];
  const rgb = execFileSync('convert', [file, ...cut, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 });
  const w = new Array(rgb.length / 3);
  for (let i = 0; i < w.length; i++) w[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
  return w;
}

// The samples of a 16-bit PCM WAV file (its "data" chunk).
function wavSamples(file) {
  const b = fs.readFileSync(file);
  for (let at = 12; at + 8 <= b.length; at += 8 + b.readUInt32LE(at + 4) + (b.readUInt32LE(at + 4) & 1)) {
    if (b.toString('ascii', at, at + 4) === 'data') {
      const n = Math.min(b.readUInt32LE(at + 4), b.length - at - 8) >> 1;
      const s = new Int16Array(n);
      for (let i = 0; i < n; i++) s[i] = b.readInt16LE(at + 8 + 2 * i);
      return s;
    }
  }
  throw new Error(`${file}: no data chunk`);
}

// The 32-bit FNV-1a hash over a frame's words, as the page's hook takes it of every present.
function frameHash(words) {
  let h = 0x811c9dc5;
  for (let i = 0; i < words.length; i++) h = Math.imul(h ^ words[i], 0x01000193);
  return h >>> 0;
}

// The native replay of a run file (`krom7316-record --replay FILE --raw --wav`): the hash of
// every present, streamed from the recorder through a named pipe (its frames would take hundreds
// of megabytes on disk), and every sample it sent to the device.
function nativeReplay(recorder, file) {
  const frameBytes = 256 * 256 * 4;
  const wav = file + '.wav';
  const fifo = file + '.raw';
  fs.rmSync(fifo, { force: true });
  execFileSync('mkfifo', [fifo]);
  return new Promise((resolve, reject) => {
    const child = spawn(recorder, ['--replay', file, '--raw', fifo, '--wav', wav, '--quiet'],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    const frames = fs.createReadStream(fifo);
    const hashes = [];
    let frame = Buffer.alloc(frameBytes), filled = 0, errors = '', status = null, read = false;
    const finish = () => {
      if (status === null || !read) return;
      if (status !== 0 || filled !== 0) {
        reject(new Error(`krom7316-record --replay ${file}: status ${status}, ${filled} bytes over: ${errors.trim()}`));
      } else {
        resolve({ hashes, samples: Array.from(wavSamples(wav)) });
      }
    };
    frames.on('data', (chunk) => {
      for (let at = 0; at < chunk.length;) {
        const n = Math.min(frameBytes - filled, chunk.length - at);
        chunk.copy(frame, filled, at, at + n);
        filled += n;
        at += n;
        if (filled === frameBytes) {
          hashes.push(frameHash(new Uint32Array(frame.buffer, frame.byteOffset, frameBytes / 4)));
          filled = 0;
        }
      }
    });
    frames.on('end', () => { read = true; finish(); });
    frames.on('error', reject);
    child.stderr.on('data', (d) => { errors += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      status = code;
      // A recorder that failed before it opened the pipe leaves the reader waiting: open it here.
      if (code !== 0 && !read) fs.closeSync(fs.openSync(fifo, 'w'));
      finish();
    });
  });
}

// The first difference between two runs' presents and samples, or null.
function runDifference(page, native) {
  for (let i = 0; i < Math.min(page.hashes.length, native.hashes.length); i++) {
    if (page.hashes[i] !== native.hashes[i]) {
      return `present ${i}: page hash 0x${page.hashes[i].toString(16)}, recorder 0x${native.hashes[i].toString(16)}`;
    }
  }
  if (page.hashes.length !== native.hashes.length) {
    return `presents: page ${page.hashes.length}, recorder ${native.hashes.length}`;
  }
  for (let i = 0; i < Math.min(page.samples.length, native.samples.length); i++) {
    if (page.samples[i] !== native.samples[i]) return `sample ${i}: page ${page.samples[i]}, recorder ${native.samples[i]}`;
  }
  if (page.samples.length !== native.samples.length) {
    return `samples: page ${page.samples.length}, recorder ${native.samples.length}`;
  }
  return null;
}

module.exports = { firstDifference, pngWords, wavSamples, frameHash, nativeReplay, runDifference };
