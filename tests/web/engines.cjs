// The browsers the page's checks run in, each behind the same small driver: open(address) gives
// a page with evaluate(fn, arg), click(selector), press(key), sleep(ms), errors() and close().
// Chromium through playwright-core, Firefox ESR through puppeteer-core over WebDriver BiDi,
// WebKitGTK (its MiniBrowser, on the X display in DISPLAY) through WebKitWebDriver's plain W3C
// WebDriver. Sound goes wherever PULSE_SERVER points. Key names are the playwright ones ('p',
// 'Space', 'Escape').
'use strict';
const http = require('http');
const net = require('net');
const fs = require('fs');
const { spawn } = require('child_process');

const VIEWPORT = { width: 600, height: 600 };

// Errors a page reports: uncaught exceptions, console errors, failed loads.
function watch(page, errors, responseStatus) {
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('response', (r) => { if (responseStatus(r) >= 400) errors.push(`${responseStatus(r)} ${r.url()}`); });
}

// Chromium and Firefox: their own libraries, one tab per page.
function tabs(name, browser, newPage, limits) {
  return {
    name,
    limits,
    async open(url) {
      const errors = [];
      const page = await newPage();
      watch(page, errors, (r) => r.status());
      await page.goto(url);
      return {
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        click: (selector) => page.click(selector),
        press: (key) => page.keyboard.press(key),
        sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
        errors: async () => errors,
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
}

async function chromium(browser) {
  if (!browser) browser = await require('../../tools/webchromium.cjs').launchChromium();
  return tabs('Chromium', browser, () => browser.newPage({ viewport: VIEWPORT }), []);
}

async function firefox() {
  const puppeteer = require('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 },
  });
  return tabs('Firefox', browser, async () => {
    const page = await browser.newPage();
    await page.setViewport(VIEWPORT);
    return page;
  }, []);
}

// Plain W3C WebDriver over HTTP. `ms`: how long to wait for the answer (no bound by default).
function request(port, method, path, body, ms = 0) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const req = http.request({ host: '127.0.0.1', port, method, path,
      headers: data ? { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data) } : {} },
    (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { text += d; });
      res.on('end', () => {
        let value;
        try { value = JSON.parse(text).value; } catch (e) { return reject(new Error(`WebDriver ${path}: ${text.slice(0, 200)}`)); }
        if (res.statusCode >= 400) return reject(new Error(`WebDriver ${path}: ${value && value.message}`));
        resolve(value);
      });
    });
    req.on('error', reject);
    if (ms) req.setTimeout(ms, () => req.destroy(new Error(`WebDriver ${path}: no answer within ${ms / 1000} s`)));
    if (data) req.write(data);
    req.end();
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
    s.on('error', reject);
  });
}

// The key a WebDriver key action types for a key name.
const webdriverKeys = { Escape: '\ue00c', Space: ' ', Enter: '\ue007', Shift: '\ue008' };

// The errors of a WebKit page, recorded in the page: the driver reports none. Installed as soon
// as a page has loaded (what goes wrong while it loads is not seen).
function recordErrors() {
  if (window.kromTestErrors) return;
  const errors = window.kromTestErrors = [];
  const text = (v) => (v && v.stack ? `${v}\n${v.stack}` : String(v && v.message ? v.message : v));
  window.addEventListener('error', (e) => errors.push('error: ' + (e.error ? text(e.error) : e.message)));
  window.addEventListener('unhandledrejection', (e) => errors.push('unhandled rejection: ' + text(e.reason)));
  const consoleError = console.error;
  console.error = (...a) => { errors.push('console: ' + a.join(' ')); consoleError.apply(console, a); };
}

async function webkit() {
  const [binary] = ['4.1', '4.0', '6.0'].map((v) => `/usr/lib/x86_64-linux-gnu/webkit2gtk-${v}/MiniBrowser`)
    .filter((f) => fs.existsSync(f));
  if (!binary) throw new Error('no MiniBrowser (package webkit2gtk-driver)');
  if (!process.env.DISPLAY) throw new Error('MiniBrowser needs an X display (DISPLAY)');
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  let driverLog = '';
  driver.stderr.on('data', (d) => { driverLog += d; });
  const failed = new Promise((resolve, reject) => driver.on('error', reject));
  const started = (async () => {
    for (let i = 0; i < 100; i++) {
      try { await request(port, 'GET', '/status'); return; } catch (e) { await new Promise((r) => setTimeout(r, 100)); }
    }
    throw new Error(`WebKitWebDriver did not answer: ${driverLog.trim()}`);
  })();
  try {
    await Promise.race([started, failed]);
  } catch (e) {
    driver.kill();
    throw e;
  }
  let session;
  try {
    // A browser that cannot open its window leaves the driver waiting.
    session = await request(port, 'POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary, args: ['--automation'] } } } }, 30000);
  } catch (e) {
    driver.kill();
    throw e;
  }
  const base = `/session/${session.sessionId}`;
  const call = (method, path, body) => request(port, method, base + path, body);
  // Script results and errors through one asynchronous call: the function's value, or what it threw.
  const evaluate = async (fn, arg) => {
    const out = await call('POST', '/execute/async', { args: [arg === undefined ? null : arg], script:
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0]))
         .then((v) => done({ v: v === undefined ? null : v }), (e) => done({ e: String(e) }));` });
    if (out && 'e' in out) throw new Error(out.e);
    return out.v;
  };
  await call('POST', '/timeouts', { script: 120000 });
  await call('POST', '/window/rect', VIEWPORT).catch(() => {});
  return {
    name: 'WebKitGTK',
    limits: ['errors are recorded by the page itself once it has loaded (WebKitWebDriver reports no script ' +
             'errors, and plain WebDriver cannot add a script before the page\'s own): an error while it loads ' +
             'is not seen'],
    async open(url) {
      await call('POST', '/url', { url });
      await evaluate(recordErrors);
      return {
        evaluate,
        async click(selector) {
          const element = await call('POST', '/element', { using: 'css selector', value: selector });
          await call('POST', `/element/${Object.values(element)[0]}/click`, {});
        },
        async press(key) {
          const k = webdriverKeys[key] || key;
          await call('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions: [
            { type: 'keyDown', value: k }, { type: 'keyUp', value: k }] }] });
          await call('DELETE', '/actions');
        },
        sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
        errors: () => evaluate(() => window.kromTestErrors || ['the page lost its error record']),
        close: () => call('POST', '/url', { url: 'about:blank' }),
      };
    },
    async close() {
      await call('DELETE', '').catch(() => {});
      driver.kill();
    },
  };
}

module.exports = { chromium, firefox, webkit };
