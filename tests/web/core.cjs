// The page's core checks, written once for every browser (engines.cjs drives each): the start
// prompt, the loading screen, the moving intro, the sound running and heard, P, ESC and starting
// again; with the recorder's frames and sound for a pinned seed, chosen presents equal pixel for
// pixel and the sound the page writes equal sample for sample (also with keys in the address); a
// run kept in the page played back by the recorder and, from the page's own link, by the page
// again; a bad link refused; and no error in the console. The silent form checks a page whose browser cannot start
// its sound: one line says so and why, and the show plays on.
// Usage: node core.cjs chromium|firefox|webkit show|silent URL SEED [RECORDER_PNG_DIR [RECORDER]]
//        (playwright-core and puppeteer-core on NODE_PATH)
'use strict';
const path = require('path');
const fs = require('fs');
const { firstDifference, pngWords, wavSamples, nativeReplay, runDifference } = require('./common.cjs');

// Polls `fn` in the page until it is true. Its value comes back whole: give a boolean, not an
// object (the module's object would carry its memory).
async function waitFor(page, fn, arg, ms) {
  const end = Date.now() + ms;
  for (;;) {
    if (await page.evaluate(fn, arg)) return true;
    if (Date.now() > end) return false;
    await page.sleep(50);
  }
}

// The canvas as 0x00RRGGBB words, or their FNV-1a hash.
function canvasWords(hashed) {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0x811c9dc5;
  const w = hashed ? null : new Array(d.length / 4);
  for (let i = 0; i < d.length / 4; i++) {
    const v = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    if (w) w[i] = v; else h = Math.imul(h ^ v, 0x01000193);
  }
  return w || h >>> 0;
}

const frames = (page) => page.evaluate(() => (window.krom.module ? window.krom.module.kromFrames || 0 : 0));
const visible = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return !!e && !e.hidden && getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().width > 0;
}, selector);
const text = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);

// Steps `n` paced frames of a page stepped on demand and waits until they have run.
async function step(page, n) {
  await page.evaluate((k) => { window.krom.module.kromCredit = k; }, n);
  await waitFor(page, () => !window.krom.module || window.krom.module.kromCredit === 0, null, 30000);
  await page.sleep(20);
}

// What a page stepped on demand made: the hash of every present, every sample, and its run.
const pageRun = (page) => page.evaluate(() => {
  const samples = [];
  for (const block of window.krom.soundLog) for (const v of block) samples.push(v);
  return { hashes: window.krom.hashes, samples, run: window.krom.run };
});

// A page that keeps the hash of every present and every sample from its start.
async function hashedPage(engine, ctx, address) {
  const page = await ctx.open(engine, address);
  await page.evaluate(() => { window.krom.hashes = []; window.krom.soundLog = []; });
  return page;
}

// The show as a viewer meets it, in real time.
async function showCheck(engine, ctx) {
  const { check } = ctx;
  const page = await ctx.open(engine, '');
  await page.evaluate(() => { window.krom.grab = { 0: null }; });
  check('the start prompt is shown before any gesture', await visible(page, '#prompt'));
  check('nothing runs before the gesture', (await frames(page)) === 0);
  const loadStart = Date.now();
  await page.click('#prompt');

  const loaded = await waitFor(page, () => window.krom.grab[0] !== null, null, 20000);
  const loadMs = Date.now() - loadStart;
  const loading = loaded ? await page.evaluate(() => window.krom.grab[0]) : [];
  const blue = loading.filter((w) => w === 0x0080ff).length;
  check('the loading screen appears (mostly 0x0080ff)', loaded && blue > loading.length / 2,
    `${blue} of ${loading.length} pixels`);
  console.log(`  click to loading screen: ${loadMs} ms`);

  const intro = await waitFor(page, () => window.krom.module.kromFrames > 300, null, 30000);
  // The intro starts on a plain background: look for a change over a few seconds.
  const a = await page.evaluate(canvasWords, true);
  let changed = false;
  for (let k = 0; k < 20 && !changed; k++) {
    await page.sleep(250);
    changed = a !== await page.evaluate(canvasWords, true);
  }
  check('the intro plays: frames are presented and the canvas changes', intro && changed,
    `${await frames(page)} presents, ${intro ? 'canvas unchanged' : 'too few'}`);

  // Paced frames (the pacer's sleeps) a second: a figure, not judged (the fades between scenes
  // present without pacing, and a loaded machine runs late).
  const sleeps = () => page.evaluate(() => window.krom.module.kromSleeps || 0);
  const s0 = await sleeps();
  await page.sleep(2000);
  console.log(`  paced frames: ${((await sleeps()) - s0) / 2} a second`);

  const audio = await page.evaluate(() => ({ state: window.krom.context && window.krom.context.state,
                                             rate: window.krom.context && window.krom.context.sampleRate }));
  check('the AudioContext runs at 44100 Hz', audio.state === 'running' && audio.rate === 44100, JSON.stringify(audio));
  // The first pattern comes 160 frames into the intro; after it the analyser hears music.
  const heard = await waitFor(page, () => {
    const an = window.krom.analyser;
    if (!an) return false;
    const buf = new Float32Array(an.fftSize);
    an.getFloatTimeDomainData(buf);
    return buf.some((v) => Math.abs(v) > 0.001);
  }, null, 15000);
  check('the analyser hears music after the first pattern', heard);
  check('no line says the show plays silently', !(await visible(page, '#sound-note')), await text(page, '#sound-note'));

  const stats = await page.evaluate(() => window.krom.audioStats || null);
  if (stats) {
    console.log(`  worklet so far: ${(stats.played / 44100).toFixed(2)} s played, ran dry ${stats.dry} times, ` +
                `started ${stats.starts} times, ${stats.dropped} blocks dropped`);
  }

  await page.press('p');
  await page.sleep(300);
  const p0 = await frames(page);
  await page.sleep(700);
  const p1 = await frames(page);
  await page.press('p');
  await page.sleep(500);
  const p2 = await frames(page);
  check('P pauses the show and P again resumes it', p1 === p0 && p2 > p1, `${p0}, ${p1}, ${p2}`);

  const work = (await page.evaluate(() => window.krom.module.kromWork || [])).sort((x, y) => x - y);
  if (work.length) {
    const at = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
    console.log(`  frame work over ${work.length} frames: median ${(at(0.5) / 1000).toFixed(3)} ms, ` +
                `p99 ${(at(0.99) / 1000).toFixed(3)} ms`);
  }

  const escAt = Date.now();
  await page.press('Escape');
  const ended = await waitFor(page, () => !window.krom.running, null, 15000);
  console.log(`  ESC to the end of the show (its fade-out): ${Date.now() - escAt} ms`);
  check('ESC fades out and ends the show, and the prompt offers to start again',
    ended && (await visible(page, '#prompt')) && (await text(page, '#prompt')).includes('again'));
  await page.click('#prompt');
  const again = await waitFor(page, () => window.krom.running && window.krom.module.kromFrames > 50, null, 20000);
  check('a click starts the show again', again);
  // The second show's end too: a runtime made anew ends as cleanly.
  await page.press('Escape');
  check('ESC ends the second show', await waitFor(page, () => !window.krom.running, null, 15000));
  await ctx.close(page);
}

// The pinned seed, stepped on demand: presents equal the recorder's for the same seed, without
// keys and with the same keys at the same present indices (the address's key list, as the
// recorder's --keys).
async function goldenRun(engine, ctx, dir, picks, keys, wav) {
  const { check, seed } = ctx;
  const page = await ctx.open(engine, `?seed=${seed}&step=manual${keys ? '&keys=' + keys : ''}`);
  await page.evaluate(([p, log]) => {
    window.krom.grab = {};
    for (const i of p) window.krom.grab[i] = null;
    if (log) window.krom.soundLog = [];
  }, [picks, !!wav]);
  await page.click('#prompt');
  await waitFor(page, () => !!window.krom.module, null, 10000);
  // Paced frames enough for every present asked for and the recorder's six seconds of sound
  // (presents outnumber paced frames: the fades present without pacing).
  await page.evaluate(() => { window.krom.module.kromCredit = 1000; });
  const done = await waitFor(page, (p) => p.every((i) => window.krom.grab[i] !== null), picks, 60000);
  const label = keys ? ' with keys' : '';
  check(`the chosen presents${label} are grabbed`, done);
  const got = {};
  for (const i of picks) {
    const words = await page.evaluate((k) => window.krom.grab[k], i);
    const file = path.join(dir, `frame-${String(i).padStart(6, '0')}.png`);
    let diff;
    try {
      got[i] = pngWords(file);
      diff = words ? firstDifference(words, got[i]) : 'not grabbed';
    } catch (e) {
      diff = `no recorder frame ${file}`;
    }
    check(`present ${i}${label} equals the recorder's for seed ${seed}`, diff === null, diff);
  }
  if (wav) {
    // Every block the page wrote so far, against the recorder's device stream for the same seed:
    // the common stretch must hold the intro's music (its first pattern starts 160 frames in).
    await waitFor(page, () => !window.krom.module || window.krom.module.kromCredit === 0, null, 60000);
    const samples = await page.evaluate(() => {
      const out = [];
      for (const block of window.krom.soundLog) for (const v of block) out.push(v);
      return out;
    });
    let want = [];
    let diff = null;
    try { want = wavSamples(wav); } catch (e) { diff = String(e); }
    const n = Math.min(samples.length, want.length);
    let heard = 0;
    for (let i = 0; i < n && diff === null; i++) {
      if (samples[i] !== want[i]) diff = `sample ${i}: page ${samples[i]}, recorder ${want[i]}`;
      if (want[i] !== 0) heard++;
    }
    if (diff === null && (n < 200000 || heard < 10000)) {
      diff = `only ${n} samples in common (page ${samples.length}, recorder ${want.length}), ${heard} not silent`;
    }
    check(`the sound the page writes equals the recorder's for seed ${seed}`, diff === null, diff);
    if (diff === null) console.log(`  ${n} samples equal, ${heard} of them not silent`);
  }
  await ctx.close(page);
  return got;
}

async function goldenCheck(engine, ctx) {
  const { golden, check } = ctx;
  const plain = await goldenRun(engine, ctx, golden, [0, 1, 100, 255, 256, 300, 399, 550], '',
    path.join(golden, 'show.wav'));
  // M at 320 (the mirror shows once the intro's picture has grown, by 550), SPACE at 560 (the
  // intro ends and fades out, the next scene starts).
  const keyed = await goldenRun(engine, ctx, golden + '-keys', [550, 600, 699], '320:m,560:space');
  check('M changes the picture (the keyed present 550 differs from the plain one)',
    keyed[550] && plain[550] && firstDifference(keyed[550], plain[550]) !== null);
}

// Plays a page's run to its end (its ESC) at full speed; false when it does not end.
async function playToEnd(page) {
  await page.click('#prompt');
  await waitFor(page, () => !!window.krom.module, null, 10000);
  await page.evaluate(() => { window.krom.module.kromCredit = 1e9; });
  return waitFor(page, () => !window.krom.running, null, 120000);
}

// A run the viewer keeps in the page (keys at irregular moments, a pause among them, ESC) plays
// back in the recorder from its run file as the page played it, and the page's own link plays it
// in the page again, which keeps the same run.
async function keptRunCheck(engine, ctx) {
  const { check, seed, recorder } = ctx;
  const page = await hashedPage(engine, ctx, `?seed=${seed}&step=manual`);
  await page.click('#prompt');
  await waitFor(page, () => !!window.krom.module, null, 10000);
  for (const [count, key] of [[137, 'm'], [41, 'w'], [23, 'Space'], [67, 'u'], [29, '5'], [17, 'p']]) {
    await step(page, count);
    await page.press(key);
  }
  await step(page, 1);
  await page.sleep(60);
  await page.press('p');
  await step(page, 19);
  await page.press('Escape');
  await step(page, 2);
  const ended = await waitFor(page, () => !window.krom.running, null, 30000);
  const live = await pageRun(page);
  const link = ended && (await visible(page, '#prompt-run .run-link'))
    ? await page.evaluate(() => document.querySelector('#prompt-run .run-link').href) : '';
  await ctx.close(page);
  const keyLines = live.run ? live.run.text.split('\n').filter((l) => l.startsWith('key ')).length : 0;
  check('the ended page offers its run as a link: the run as kept, with the keys around the pause',
    keyLines === 8 && /\?seed=\d+&block=882&keys=\d+:m,/.test(link) && live.run.text.endsWith(' esc\n'),
    `${keyLines} keys, link ${link}:\n${live.run && live.run.text}`);
  if (!link) return;
  if (recorder) {
    const file = path.join(ctx.scratch, `kept-${engine.name}.txt`);
    fs.writeFileSync(file, live.run.text);
    const native = await nativeReplay(recorder, file);
    const diff = runDifference(live, native);
    check('the page\'s kept run plays back in the recorder as the page played it', diff === null, diff);
    if (diff === null) console.log(`  ${live.hashes.length} presents and ${live.samples.length} samples equal`);
  }
  const address = new URL(link);
  address.searchParams.set('step', 'manual');
  const replay = await hashedPage(engine, ctx, address.search);
  const replayEnded = await playToEnd(replay);
  const again = await pageRun(replay);
  await ctx.close(replay);
  const diff = replayEnded ? runDifference(again, live) : 'the replay did not end';
  check('the page\'s link plays the same run in the page, and keeps it again',
    diff === null && again.run.text === live.run.text, diff || again.run.text);
}

// A link the page cannot play ends the program before it starts: the prompt says why, nothing
// plays (and, as every end, it leaves no error in the console).
async function refusedCheck(engine, ctx) {
  const page = await hashedPage(engine, ctx, '?seed=1&keys=5:ctrl');
  await page.click('#prompt');
  const refused = await waitFor(page, () => !window.krom.running && !document.getElementById('prompt').hidden, null, 10000);
  const said = await text(page, '#prompt');
  const played = await page.evaluate(() => window.krom.hashes.length + window.krom.soundLog.length);
  await ctx.close(page);
  ctx.check('a bad link is refused with its reason, and nothing plays', refused && said.includes('cannot be played') &&
    said.includes('unknown key name "ctrl"') && played === 0, `${played} presents and blocks; ${said}`);
}

// A browser that cannot start sound: the page says so in one line, and the show plays on.
async function silentCheck(engine, ctx) {
  const { check } = ctx;
  const page = await ctx.open(engine, '');
  await page.click('#prompt');
  const said = await waitFor(page, () => {
    const note = document.getElementById('sound-note');
    return !note.hidden && note.textContent.includes('The show plays silently');
  }, null, 15000);
  const state = await page.evaluate(() => window.krom.context && window.krom.context.state);
  const line = await text(page, '#sound-note');
  check('without a sound server one line says that the show plays silently, and why',
    said && /silently: .+\./.test(line) && !line.includes('\n'), `${line} (the AudioContext is ${state})`);
  console.log(`  the page says: ${line}`);
  const f0 = await frames(page);
  await page.sleep(1000);
  const f1 = await frames(page);
  check('and the show goes on', f1 > f0 + 10, `${f0}, then ${f1} presents`);
  await page.press('Escape');
  const ended = await waitFor(page, () => !window.krom.running, null, 15000);
  check('ESC ends the silent show, and the line goes with it',
    ended && !(await visible(page, '#sound-note')));
  await ctx.close(page);
}

// Runs the checks in one browser. `ctx`: url, seed, golden, recorder, scratch, check(name, ok,
// detail) and errors (where each page's errors go).
async function runChecks(engine, ctx, silent) {
  const pages = [];
  ctx.open = async (eng, address) => {
    const page = await eng.open(ctx.url + address);
    pages.push(page);
    return page;
  };
  // A page's errors are taken as it closes (WebKit keeps them in the page).
  ctx.close = async (page) => {
    for (const e of await page.errors()) ctx.errors.push(e);
    await page.close();
  };
  for (const limit of engine.limits) console.log(`  note: in ${engine.name}, ${limit}`);
  if (silent) {
    await silentCheck(engine, ctx);
    return;
  }
  await showCheck(engine, ctx);
  if (ctx.golden) await goldenCheck(engine, ctx);
  else console.log('  note: no recorder frames: the presents and the sound are not compared');
  // Chromium's page.cjs checks kept runs more closely (their downloads too), and bad links.
  if (ctx.keptRun !== false) {
    await keptRunCheck(engine, ctx);
    await refusedCheck(engine, ctx);
  }
}

module.exports = { runChecks, waitFor };

if (require.main === module) {
  const [which, mode, url, seed, golden, recorder] = process.argv.slice(2);
  const results = [];
  const errors = [];
  const check = (name, ok, detail) => {
    results.push(ok);
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : ': ' + detail}`);
  };
  (async () => {
    let engine;
    try {
      engine = await require('./engines.cjs')[which]();
    } catch (e) {
      console.log(`CANNOT START ${which}: ${String(e.message || e).split('\n')[0]}`);
      process.exit(77);
    }
    const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'krom-core-'));
    const ctx = { url, seed, golden, recorder, scratch, check, errors };
    try {
      await runChecks(engine, ctx, mode === 'silent');
    } catch (e) {
      check(`the ${engine.name} checks ran to their end`, false, String(e));
    } finally {
      await engine.close().catch(() => {});
      fs.rmSync(scratch, { recursive: true, force: true });
    }
    check(`no console errors in ${engine.name}`, errors.length === 0, errors.slice(0, 3).join(' | '));
    const failed = results.filter((ok) => !ok).length;
    console.log(`${engine.name}: ${results.length - failed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
  })();
}
