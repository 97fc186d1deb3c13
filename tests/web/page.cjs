// The show's page in headless Chromium: the core checks every browser runs (core.cjs: the start
// prompt, the loading screen, the intro's moving frames, the sound, the keys P and ESC (and
// starting again), and, with the recorder's frames and sound for a pinned seed, chosen presents
// equal to them pixel for pixel and the sound the page writes equal to the recorder's sample for
// sample), then what only Chromium's protocol lets a test do: fullscreen and display scaling, the
// browser's gesture rule, kept runs offered as downloads and played back by the recorder and the
// page, runs kept natively played by the page, bad runs refused. No console errors.
// Usage: node page.cjs URL SEED [RECORDER_PNG_DIR [RECORDER]]   (playwright-core on NODE_PATH)
'use strict';
const { launchChromium } = require('../../tools/webchromium.cjs');
const { firstDifference, pngWords, nativeReplay: replayNative, runDifference } = require('./common.cjs');
const core = require('./core.cjs');
const engines = require('./engines.cjs');
const path = require('path');

const [url, seed, golden, recorder] = process.argv.slice(2);
const results = [];
const errors = [];

function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : ': ' + detail}`);
}

async function waitFor(page, fn, arg, ms) {
  try {
    await page.waitForFunction(fn, arg, { timeout: ms, polling: 50 });
    return true;
  } catch (e) {
    return false;
  }
}

// The canvas as 0x00RRGGBB words.
async function canvasWords(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const w = new Array(d.length / 4);
    for (let i = 0; i < w.length; i++) w[i] = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    return w;
  });
}

const nativeReplay = (file) => replayNative(recorder, file);

async function newPage(browser, query) {
  const page = await browser.newPage({ viewport: { width: 600, height: 600 } });
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  await page.goto(url + query);
  return page;
}

// A page of the show stepped on demand that takes the hash of every present and every sample.
async function hashedPage(browser, address) {
  const page = await newPage(browser, address);
  await page.evaluate(() => { window.krom.hashes = []; window.krom.soundLog = []; });
  return page;
}

async function pageRun(page) {
  return page.evaluate(() => {
    const samples = [];
    for (const block of window.krom.soundLog) for (const v of block) samples.push(v);
    return { hashes: window.krom.hashes, samples, run: window.krom.run };
  });
}

// Steps `n` paced frames and waits until they have run.
async function step(page, n) {
  await page.evaluate((k) => { window.krom.module.kromCredit = k; }, n);
  await waitFor(page, () => !window.krom.module || window.krom.module.kromCredit === 0, null, 30000);
  await page.waitForTimeout(20);
}

// Plays the page's run to its end (its ESC) at full speed, with the viewer's `keys` (page key
// codes) pressed before the first frame; false when it does not end.
async function playToEnd(page, keys = []) {
  await page.click('#prompt');
  await waitFor(page, () => window.krom.module, null, 10000);
  await page.evaluate((k) => {
    for (const c of k) window.krom.module.kromKeys.push([c, 0]);
    window.krom.module.kromCredit = 1e9;
  }, keys);
  return waitFor(page, () => !window.krom.running, null, 120000);
}

async function download(page, selector) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  return { name: file.suggestedFilename(), text: require('fs').readFileSync(await file.path(), 'utf8') };
}

// Runs kept by the page play back identically in the recorder, and runs kept natively play
// back identically in the page: every present (by its hash) and every sample.
async function runTest(browser, scratch) {
  // A viewer's keys at irregular moments, keys during a pause among them; the run file offered
  // from the corner control while the show plays, and its link and file at the end.
  const page = await hashedPage(browser, `?seed=${seed}&step=manual`);
  await page.click('#prompt');
  await waitFor(page, () => window.krom.module, null, 10000);
  for (const [frames, key] of [[137, 'm'], [41, 'w'], [23, ' '], [67, 'f'], [13, 'u'], [29, '5'], [31, '6'],
                               [17, 'p']]) {
    await step(page, frames);
    await page.keyboard.press(key === ' ' ? 'Space' : key);
  }
  await step(page, 1);
  for (const key of ['m', 'b', 'p']) {
    await page.waitForTimeout(60);
    await page.keyboard.press(key);
  }
  await step(page, 19);
  await page.mouse.move(300, 300);
  await page.mouse.move(310, 300);
  const shown = await page.evaluate(() => getComputedStyle(document.getElementById('run')).opacity);
  await page.click('#run-open');
  const midway = await download(page, '#run-panel .run-file');
  const midwayLink = await page.getAttribute('#run-panel .run-link', 'href');
  const midwayRun = await page.evaluate(() => window.krom.run);
  await page.keyboard.press('Escape');
  await step(page, 2);
  const ended = await waitFor(page, () => !window.krom.running, null, 30000);
  const live = await pageRun(page);
  const offered = ended && (await page.isVisible('#prompt-run .run-link'));
  const link = offered ? await page.getAttribute('#prompt-run .run-link', 'href') : '';
  const kept = offered ? await download(page, '#prompt-run .run-file') : { name: '', text: '' };
  await page.close();
  const keyLines = kept.text.split('\n').filter((l) => l.startsWith('key ')).length;
  check('the ended page offers its run as a link and a file: the run as kept, with the keys during the pause',
    offered && kept.text === live.run.text && kept.name === `krom7316-run-${seed}.txt` && keyLines === 12 &&
    /\?seed=\d+&block=882&keys=\d+:m,/.test(link) && kept.text.endsWith(' esc\n'),
    `${kept.name}, ${keyLines} keys, link ${link}:\n${kept.text}`);
  check('the corner control shows when the pointer moves and offers the run so far',
    shown === '1' && midway.text === midwayRun.text && kept.text.startsWith(midway.text) &&
    /^key \d+ esc\n$/.test(kept.text.slice(midway.text.length)) && midwayLink.includes(`seed=${seed}&`),
    `opacity ${shown}, ${JSON.stringify(midway.text)}, ${midwayLink}`);
  const keptFile = path.join(scratch, 'kept.txt');
  require('fs').writeFileSync(keptFile, kept.text);
  const native = await nativeReplay(keptFile);
  const liveDiff = runDifference(live, native);
  check('the page\'s kept run file plays back in the recorder as the page played it', liveDiff === null, liveDiff);
  if (liveDiff === null) console.log(`  ${live.hashes.length} presents and ${live.samples.length} samples equal`);

  // The link replays the same run in the page and keeps it again; the viewer's keys are ignored
  // while kept keys remain.
  const address = new URL(link);
  address.searchParams.set('step', 'manual');
  const replay = await hashedPage(browser, address.search);
  const replayEnded = await playToEnd(replay, [119, 109]);   // W and M: ignored
  const again = await pageRun(replay);
  await replay.close();
  const linkDiff = replayEnded ? runDifference(again, native) : 'the replay did not end';
  check('the page\'s link plays the same run in the page, and keeps it again', linkDiff === null &&
    again.run.text === kept.text, linkDiff || again.run.text);

  // The viewer's ESC ends a replay as always (kept keys remaining), and is kept.
  const cut = await hashedPage(browser, address.search);
  const cutEnded = await playToEnd(cut, [27]);
  const cutRun = await pageRun(cut);
  await cut.close();
  const escAt = Number((/^key (\d+) esc$/m.exec(cutRun.run ? cutRun.run.text : '') || [])[1]);
  check('the viewer\'s ESC ends the replay at its first poll and is kept', cutEnded &&
    /^krom7316 run 1\nseed \d+\nblock 882\nkey \d+ esc\n$/.test(cutRun.run.text) &&
    cutRun.hashes.length < again.hashes.length &&
    cutRun.hashes.slice(0, escAt + 1).join() === again.hashes.slice(0, escAt + 1).join(),
    `${cutRun.hashes.length} presents: ${cutRun.run && cutRun.run.text}`);

  // Runs as the window program keeps them, with its device's block or none, read from the
  // address's fragment.
  const runs = [
    { name: 'a 2048-sample block', text: 'krom7316 run 1\n# kept by the window program\nseed 1765621234\nblock 2048\n' +
      'key 300 space\nkey 620 m\nkey 655 p\nkey 655 g\nkey 655 5\nkey 655 p\nkey 700 6\nkey 742 esc\n' },
    { name: 'no sound device', text: 'krom7316 run 1\nseed 7\nblock none\n\nkey 420 w\nkey 600 esc\n' },
  ];
  for (const run of runs) {
    const file = path.join(scratch, 'native.txt');
    require('fs').writeFileSync(file, run.text);
    const want = await nativeReplay(file);
    const p = await hashedPage(browser, '?step=manual#run=' + encodeURIComponent(run.text));
    const done = await playToEnd(p);
    const got = await pageRun(p);
    await p.close();
    const diff = done ? runDifference(got, want) : 'the run did not end';
    check(`a run kept natively with ${run.name} plays in the page as in the recorder (#run=)`,
      diff === null && want.hashes.length > 800, diff || `${want.hashes.length} presents`);
  }

  // Runs the page cannot play: one line saying what is wrong, nothing played.
  const bad = [
    ['another version', '#run=' + encodeURIComponent('krom7316 run 2\nseed 1\nblock none\n'),
     '#run:1: run file version 2 is not known'],
    ['keys out of order', '#run=' + encodeURIComponent('krom7316 run 1\nseed 1\nblock 882\nkey 9 m\nkey 3 p\n'),
     '#run:5: key index 3'],
    ['a seed that is no number', '?seed=12x', 'seed="12x": bad seed'],
    // Links made to hurt: the values are the bytes they escape, shown escaped.
    ['a NUL in the seed', '?seed=7%00junk', 'seed="7\\0junk": bad seed "7\\0junk"'],
    ['a NUL after the header', '#run=' + encodeURIComponent('krom7316 run 1\0junk\nseed 1\nblock none\n'),
     '#run:1: not a run file: the first line is "krom7316 run 1\\0junk"'],
    ['a byte that is no UTF-8', '?seed=%FF', 'bad seed "\\xff"'],
    ['terminal escapes in a key name', '?seed=1&keys=5:%1B%5B2J', 'unknown key name "\\x1b[2J"'],
    ['a seed given twice', '?seed=1&seed=2', 'gives "seed" twice'],
    ['a bad key name', '?seed=1&keys=5:ctrl', 'unknown key name "ctrl"'],
    ['keys without a seed', '?keys=5:m', 'keys need the seed'],
    ['a run in the query and the fragment', '?seed=1#run=' + encodeURIComponent('krom7316 run 1\nseed 1\nblock none\n'),
     'gives a run twice'],
  ];
  for (const [name, address, message] of bad) {
    const p = await hashedPage(browser, address);
    await p.click('#prompt');
    const refused = await waitFor(p, () => !window.krom.running && !document.getElementById('prompt').hidden, null, 10000);
    const text = await p.textContent('#prompt');
    const played = await p.evaluate(() => window.krom.hashes.length + window.krom.soundLog.length);
    await p.close();
    check(`${name}: refused with "${message}"`, refused && text.includes('cannot be played') &&
      text.includes(message) && played === 0, `${played} presents and blocks; ${text}`);
  }

  // A long key list in descending order (200000 keys, the bound; 2 MB, which a link of this length
  // would carry but the test's web server refuses) is put in order at once: the show starts within
  // seconds and the page keeps answering. The list goes the way a link's list goes, as its text.
  const descending = [];
  for (let i = 199999; i >= 0; i--) descending.push(`${i}:${i % 2 ? 'u' : 'i'}`);
  const long = await hashedPage(browser, `?seed=${seed}&step=manual&keys=0:u`);
  await long.evaluate((list) => {
    const create = window.createKrom;
    window.createKrom = (m) => { m.kromRunGiven.keys = list; return create(m); };
  }, descending.join(','));
  const begun = Date.now();
  await long.click('#prompt');
  const started = await waitFor(long, () => window.krom.module || !window.krom.running, null, 20000);
  await step(long, 3);
  const startMs = Date.now() - begun;
  const answered = await Promise.race([long.evaluate(() => window.krom.running && window.krom.hashes.length),
    new Promise((r) => setTimeout(() => r(false), 5000))]);
  await long.close();
  check('a long descending key list plays and the page keeps answering', started && answered > 0,
    `started ${started}, ${answered} presents, ${startMs} ms`);
}

// With the browser's usual rule (sound only after a gesture): keys that are no gesture (a
// modifier, Escape) leave the prompt alone, a typed key starts the show and its sound.
async function gestureTest() {
  const browser = await launchChromium('document-user-activation-required');
  try {
    const page = await newPage(browser, '');
    await page.keyboard.press('Shift');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    check('Shift and Escape at the prompt do not start the show',
      (await page.isVisible('#prompt')) && !(await page.evaluate(() => window.krom.running)));
    await page.keyboard.press('a');
    const playing = await waitFor(page, () => window.krom.running && window.krom.module &&
                                              window.krom.module.kromFrames > 50 && window.krom.context &&
                                              window.krom.context.state === 'running', null, 20000);
    check('a typed key starts the show, and its sound runs', playing,
      JSON.stringify(await page.evaluate(() => ({ running: window.krom.running,
                                                  sound: window.krom.context && window.krom.context.state }))));
    await page.close();
  } finally {
    await browser.close();
  }
}

// Where the canvas stands, in device pixels, and the window's room.
async function placement(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return { ratio, room: [window.innerWidth * ratio, window.innerHeight * ratio],
             size: [r.width * ratio, r.height * ratio], at: [r.left * ratio, r.top * ratio],
             fullscreen: !!document.fullscreenElement };
  });
}

// What is wrong with the canvas's place: it must be `scale` times 256 device pixels square, on a
// whole device pixel, its margins on each axis equal within a pixel (and the half pixel of a
// window whose width in device pixels is not whole); null when it is so. Layout rounds to 1/64
// of a CSS pixel, so sizes and places are whole within 0.05.
function placementFault(p, scale) {
  const near = (a, b) => Math.abs(a - b) < 0.05;
  const where = `${p.size.map((v) => v.toFixed(2)).join(' x ')} at (${p.at.map((v) => v.toFixed(2)).join(', ')}) ` +
                `in ${p.room.join(' x ')} device pixels, ratio ${p.ratio}`;
  if (!near(p.size[0], 256 * scale) || !near(p.size[1], 256 * scale)) return `not ${scale} x 256: ${where}`;
  for (const axis of [0, 1]) {
    const before = p.at[axis], after = p.room[axis] - p.at[axis] - p.size[axis];
    if (!near(before, Math.round(before)) || Math.abs(before - after) > 1.55) return `not centred: ${where}`;
  }
  return null;
}

// The canvas as the screen shows it: every device pixel of each show pixel's block must be that
// pixel's colour (no smoothing, no block a pixel wider or narrower). The first difference, or null.
async function blocksFault(page, scale) {
  const shot = path.join(require('os').tmpdir(), `krom-page-${process.pid}.png`);
  const p = await placement(page);
  const side = 256 * scale;
  // The whole window in device pixels, cut where the canvas is (a clip in CSS pixels would be
  // rounded to whole CSS pixels).
  await page.screenshot({ path: shot });
  const want = await canvasWords(page);
  const got = pngWords(shot, `${side}x${side}+${Math.round(p.at[0])}+${Math.round(p.at[1])}`);
  require('fs').unlinkSync(shot);
  if (got.length !== side * side) return `the screenshot holds ${got.length} pixels, not ${side} x ${side}`;
  for (let i = 0; i < got.length; i++) {
    const x = i % side, y = Math.floor(i / side);
    const w = want[Math.floor(y / scale) * 256 + Math.floor(x / scale)];
    if (got[i] !== w) return `screen pixel (${x}, ${y}): 0x${got[i].toString(16)}, show pixel 0x${w.toString(16)}`;
  }
  return null;
}

// Double click and double tap toggle fullscreen. Headless Chromium grants the request but
// leaves its window as it is, so the test then sets the window's state as a window manager would
// (through the browser's protocol): fullscreen on a 1600 x 1200 screen shows the show at 4 x,
// centred, each pixel a 4 x 4 block; leaving it, 1 x again in the 700 x 500 window.
async function fullscreenTest() {
  const browser = await launchChromium(undefined, ['--window-size=700,500', '--screen-info={1600x1200}']);
  try {
    const context = await browser.newContext({ viewport: null, hasTouch: true });
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(url + `?seed=${seed}&step=manual`);
    const cdp = await context.newCDPSession(page);
    const { windowId } = await cdp.send('Browser.getWindowForTarget');
    // The window's new size shows in innerWidth before its resize event has run: two animation
    // frames later it has.
    const windowState = async (state) => {
      await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: state } });
      await waitFor(page, (big) => (window.innerWidth >= 1600) === big, state === 'fullscreen', 5000);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    };
    check('the window shows the canvas at 1 x, centred', placementFault(await placement(page), 1) === null,
      placementFault(await placement(page), 1));
    await page.click('#prompt');
    await waitFor(page, () => window.krom.module, null, 10000);
    await page.evaluate(() => { window.krom.module.kromCredit = 300; });
    await waitFor(page, () => window.krom.module.kromCredit === 0, null, 30000);

    const middle = async () => {
      const p = await placement(page);
      return [(p.at[0] + p.size[0] / 2) / p.ratio, (p.at[1] + p.size[1] / 2) / p.ratio];
    };
    await page.mouse.dblclick(...(await middle()));
    const entered = await waitFor(page, () => !!document.fullscreenElement, null, 5000);
    await windowState('fullscreen');
    const full = await placement(page);
    check('a double click enters fullscreen: the canvas at 4 x on the 1600 x 1200 screen, centred',
      entered && placementFault(full, 4) === null, entered ? placementFault(full, 4) : 'no fullscreen element');
    const blocks = await blocksFault(page, 4);
    check('fullscreen shows each pixel of the show as a sharp 4 x 4 block', blocks === null, blocks);
    // Two toggles within half a second are taken for one gesture (a double tap that the browser
    // also reports as a double click).
    await page.waitForTimeout(600);
    await page.mouse.dblclick(...(await middle()));
    const left = await waitFor(page, () => !document.fullscreenElement, null, 5000);
    await windowState('normal');
    const back = await placement(page);
    check('a double click leaves fullscreen: 1 x again', left && placementFault(back, 1) === null,
      left ? placementFault(back, 1) : 'still fullscreen');

    // Two taps in quick succession enter, two more leave; one tap does neither.
    const [x, y] = await middle();
    const taps = async (n) => { for (let i = 0; i < n; i++) await page.touchscreen.tap(x + i, y); };
    const fullscreen = () => page.evaluate(() => !!document.fullscreenElement);
    await page.waitForTimeout(600);
    await taps(1);
    await page.waitForTimeout(600);
    const single = await fullscreen();
    await taps(2);
    const tapped = await waitFor(page, () => !!document.fullscreenElement, null, 5000);
    await page.waitForTimeout(600);
    await taps(2);
    const untapped = await waitFor(page, () => !document.fullscreenElement, null, 5000);
    check('a double tap enters fullscreen and another leaves it (a single tap does not)',
      !single && tapped && untapped, `single ${single}, entered ${tapped}, left ${untapped}`);
    await context.close();

    // Other windows and display scalings: the largest whole multiple of device pixels that fits.
    // (At 150 % a canvas placed by layout alone was 1023.98 device pixels at 12.98, its first row
    // blended with the black around it.)
    const cases = [
      { ratio: 1, width: 1000, height: 700, scale: 2 },
      { ratio: 1, width: 200, height: 150, scale: 1 },
      { ratio: 1.25, width: 1366, height: 768, scale: 3 },
      { ratio: 1.5, width: 1000, height: 700, scale: 4 },
      { ratio: 2, width: 1280, height: 1600, scale: 10 },
    ];
    for (const c of cases) {
      const ctx = await browser.newContext({ viewport: { width: c.width, height: c.height }, deviceScaleFactor: c.ratio });
      const p = await ctx.newPage();
      await p.goto(url);
      // A pattern of its own on the canvas, without the prompt over it.
      await p.evaluate(() => {
        document.getElementById('prompt').hidden = true;
        const g = document.getElementById('screen').getContext('2d');
        const image = g.createImageData(256, 256);
        for (let i = 0; i < 65536; i++) image.data.set([(i * 37) & 255, (i >> 8) * 5 & 255, (i * i) & 255, 255], 4 * i);
        g.putImageData(image, 0, 0);
      });
      const fault = placementFault(await placement(p), c.scale);
      // A canvas larger than its window is cut on every side; the screenshot holds only the window.
      const fits = 256 * c.scale <= Math.min(c.width, c.height) * c.ratio;
      const blocks = fits && fault === null ? await blocksFault(p, c.scale) : null;
      check(`a ${c.width} x ${c.height} window at ${c.ratio * 100} % shows the canvas at ${c.scale} x` +
            (fits ? ', each pixel a sharp block' : ''), fault === null && blocks === null, fault || blocks);
      await ctx.close();
    }
  } finally {
    await browser.close();
  }
}

(async () => {
  try {
    await fullscreenTest();
  } catch (e) {
    check('the fullscreen test ran to its end', false, String(e));
  }
  try {
    await gestureTest();
  } catch (e) {
    check('the gesture test ran to its end', false, String(e));
  }
  const browser = await launchChromium();
  try {
    // The kept run's checks of the core are part of runTest's here.
    await core.runChecks(await engines.chromium(browser),
      { url, seed, golden, recorder, check, errors, keptRun: false }, false);
    if (recorder) {
      const scratch = require('fs').mkdtempSync(path.join(require('os').tmpdir(), 'krom-runs-'));
      try {
        await runTest(browser, scratch);
      } finally {
        require('fs').rmSync(scratch, { recursive: true, force: true });
      }
    }
  } catch (e) {
    check('the test ran to its end', false, String(e));
  } finally {
    await browser.close();
  }
  check('no console errors', errors.length === 0, errors.slice(0, 3).join(' | '));
  const failed = results.filter((r) => !r.ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
