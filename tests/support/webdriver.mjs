// WebKitGTK's MiniBrowser (WebKit, Safari's engine) driven by Debian's
// WebKitWebDriver through plain W3C WebDriver, each call a fetch. It gives
// the part of puppeteer's Browser and Page that the web tests use; what
// WebDriver cannot do (touch, emulated phones, the network, printing, a
// script before the page's own) throws Unsupported, so that a test can say
// it does not apply.
//
// The GTK MiniBrowser has no headless mode on Debian 12 (that is WPE's), so
// each browser gets an Xvfb display of its own. Its window has a toolbar
// and is at least about 450 px wide: a viewport is the window less that.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const kMiniBrowser = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kDriver = process.env.WEBKITWEBDRIVER || 'WebKitWebDriver';
const kElement = 'element-6066-11e4-a52e-4f735466cecf';

export class Unsupported extends Error {
  constructor(what) {
    super(`WebKit's WebDriver cannot ${what}`);
    this.name = 'Unsupported';
  }
}

// Puppeteer's key names as WebDriver's key values.
const kKeys = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Escape: '\uE00C', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010',
  Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', Meta: '\uE03D',
};
for (let n = 1; n <= 12; n++) kKeys[`F${n}`] = String.fromCharCode(0xe031 + n - 1);

function keyValue(key) {
  if (key in kKeys) return kKeys[key];
  if ([...key].length === 1) return key;
  throw new Unsupported(`press ${key}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb on the first free display, which it names on the pipe it is given.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2000x1200x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'], detached: true });
    let text = '';
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it named its display`)));
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ xvfb, display: ':' + text.trim() });
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A script's text that calls the function (or its source) with the
// arguments WebDriver passes, awaiting its promise; an undefined result is
// told apart from null, and the page's uncaught errors since the last call
// come with it.
function callScript(fn) {
  return `return (async (args) => {
    const result = await (${fn}).apply(null, args);
    const errors = (window.__webdriverErrors || []).splice(0);
    return { value: result === undefined ? null : result, undefined: result === undefined, errors,
      url: location.href };
  })(Array.from(arguments));`;
}

// The page's uncaught errors, gathered once it has loaded (WebDriver shows
// none of its own).
const kCatchErrors = `if (!window.__webdriverErrors) {
  window.__webdriverErrors = [];
  addEventListener('error', (e) => window.__webdriverErrors.push(String(e.error || e.message)));
  addEventListener('unhandledrejection', (e) => window.__webdriverErrors.push(String(e.reason)));
}`;

class Page {
  constructor(browser, handle) {
    this.browser = browser;
    this.handle = handle;
    this.handlers = { pageerror: [] };
    this.address = 'about:blank';
    const held = new Set();
    this.keyboard = {
      press: (key) => this.keys([['keyDown', key], ['keyUp', key]]),
      // WebKit's driver gives a key pressed again while held no repeat.
      down: (key) => {
        if (held.has(key)) throw new Unsupported(`repeat a held key`);
        held.add(key);
        return this.keys([['keyDown', key]]);
      },
      up: (key) => {
        held.delete(key);
        return this.keys([['keyUp', key]]);
      },
    };
    const to = (x, y) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' });
    this.mouse = {
      move: (x, y) => this.pointer([to(x, y)]),
      click: (x, y) => this.pointer([to(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    };
  }

  // A command to this page's window.
  async call(method, where, body) {
    await this.browser.switchTo(this.handle);
    return this.browser.call(method, where, body);
  }

  on(event, handler) {
    if (!(event in this.handlers)) throw new Unsupported(`report "${event}" events`);
    this.handlers[event].push(handler);
  }

  async goto(url) {
    await this.call('POST', '/url', { url });
    await this.call('POST', '/execute/sync', { script: kCatchErrors, args: [] });
    this.address = await this.call('GET', '/url');
  }

  // A function, run with these arguments; or a script's source, run as it is.
  async evaluate(fn, ...args) {
    if (typeof fn === 'string') return this.call('POST', '/execute/sync', { script: `return (0, eval)(${JSON.stringify(fn)});`, args: [] });
    return this.run(String(fn), args);
  }

  // The function of this source run with these arguments.
  async run(source, args) {
    const reply = await this.call('POST', '/execute/sync', { script: callScript(source), args });
    this.address = reply.url;
    for (const error of reply.errors) for (const handler of this.handlers.pageerror) handler(new Error(error));
    return reply.undefined ? undefined : reply.value;
  }

  async $eval(selector, fn, ...args) {
    const run = `(selector, ...args) => {
      const e = document.querySelector(selector);
      if (!e) throw new Error('no element matches ' + selector);
      return (${fn})(e, ...args);
    }`;
    return this.run(run, [selector, ...args]);
  }

  // Polls fn in the page every 10 ms until it is true, or fails after
  // timeout ms.
  async waitForFunction(fn, { timeout = 30000 } = {}, ...args) {
    const wait = `(timeout, ...args) => new Promise((resolve, reject) => {
      const f = (${fn});
      const until = performance.now() + timeout;
      const look = () => {
        let value;
        try {
          value = f(...args);
        } catch (e) {
          return reject(e);
        }
        if (value) return resolve(value);
        if (performance.now() > until) return reject(new Error('waited ' + timeout + ' ms for ' + f));
        setTimeout(look, 10);
      };
      look();
    })`;
    return this.run(wait, [timeout, ...args]);
  }

  async element(selector) {
    const found = await this.call('POST', '/element', { using: 'css selector', value: selector });
    return found[kElement];
  }

  async click(selector) {
    await this.call('POST', `/element/${await this.element(selector)}/click`, {});
  }

  async focus(selector) {
    await this.$eval(selector, (e) => e.focus());
  }

  // As puppeteer's: the value chosen, then input and change.
  async select(selector, value) {
    await this.$eval(selector, (e, value) => {
      e.value = value;
      e.dispatchEvent(new Event('input', { bubbles: true }));
      e.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }

  async keys(steps) {
    const actions = steps.map(([type, key]) => ({ type, value: keyValue(key) }));
    await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  async pointer(actions) {
    await this.call('POST', '/actions',
      { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
  }

  // As puppeteer's, at once: the address as the last call to the page found it.
  url() {
    return this.address;
  }

  title() {
    return this.call('GET', '/title');
  }

  async screenshot({ path: file } = {}) {
    const png = Buffer.from(await this.call('GET', '/screenshot'), 'base64');
    if (file) fs.writeFileSync(file, png);
    return png;
  }

  // The window sized so that its viewport is width x height, as far as
  // the window can be.
  async setViewport({ width, height, deviceScaleFactor = 1, isMobile = false, hasTouch = false }) {
    if (isMobile || hasTouch) throw new Unsupported('emulate a phone');
    if (deviceScaleFactor !== 1) throw new Unsupported('scale the page');
    const inner = () => this.evaluate(() => [innerWidth, innerHeight]);
    const rect = await this.call('GET', '/window/rect');
    const [w, h] = await inner();
    await this.call('POST', '/window/rect', { width: width + rect.width - w, height: height + rect.height - h });
    let got = await inner();
    // The window takes its size a moment later.
    for (let tries = 0; tries < 50 && (got[0] !== width || got[1] !== height); tries++) {
      await sleep(20);
      got = await inner();
    }
    if (got[0] !== width || got[1] !== height) {
      throw new Unsupported(`make a viewport of ${width} x ${height} (it has ${got[0]} x ${got[1]})`);
    }
  }

  tap() {
    throw new Unsupported('tap');
  }

  // Each window is in sight: every command switches to its own first.
  async bringToFront() {}

  evaluateOnNewDocument() {
    throw new Unsupported('run a script before the page\'s own');
  }

  setOfflineMode() {
    throw new Unsupported('take the page off the network');
  }

  pdf() {
    throw new Unsupported('print');
  }

  async close() {
    await this.call('DELETE', '/window');
    // Commands need a window: the blank one the session opened with.
    this.browser.current = null;
    await this.browser.switchTo(this.browser.home);
  }
}

// Ends the processes a browser was started with (each leads a group of its
// own: the driver's holds its MiniBrowser) and removes its profile.
const running = new Set();  // the groups to end should this process end first
process.on('exit', () => {
  for (const pid of running) {
    try {
      process.kill(-pid, 'SIGTERM');
    } catch {}
  }
});
function stop(processes, profile) {
  for (const child of processes) {
    running.delete(child.pid);
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {}
  }
  fs.rmSync(profile, { recursive: true, force: true });
}

class Browser {
  constructor(base, session, processes, profile) {
    this.base = base;
    this.session = session;
    this.processes = processes;
    this.profile = profile;
    this.current = null;
  }

  async call(method, where, body) {
    const response = await fetch(`${this.base}/session/${this.session}${where}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      const { error, message } = reply.value || {};
      throw new Error(`WebDriver ${method} ${where}: ${error}: ${message}`);
    }
    return reply.value;
  }

  async switchTo(handle) {
    if (this.current === handle) return;
    await this.call('POST', '/window', { handle });
    this.current = handle;
  }

  // A window of its own; the session's first stays open and blank, as
  // closing the last window would end the session.
  async newPage() {
    const { handle } = await this.call('POST', '/window/new', { type: 'window' });
    const page = new Page(this, handle);
    await this.switchTo(handle);
    return page;
  }

  async close() {
    try {
      await fetch(`${this.base}/session/${this.session}`, { method: 'DELETE' }).catch(() => {});
    } finally {
      stop(this.processes, this.profile);
    }
  }
}

// A MiniBrowser with a display, a driver and a profile of its own, removed
// again by close().
export async function launchWebKit() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'percept-webkit-'));
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const env = {
    ...process.env, DISPLAY: display, NO_AT_BRIDGE: '1',
    // Painted by the CPU: under Xvfb Skia's GPU painting runs on software
    // GL, where a shader of its once failed to compile and took the page
    // down with it.
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
    XDG_CACHE_HOME: path.join(profile, 'cache'), XDG_DATA_HOME: path.join(profile, 'data'),
    XDG_CONFIG_HOME: path.join(profile, 'config'),
  };
  const log = process.env.WEBDRIVER_LOG ? fs.openSync(process.env.WEBDRIVER_LOG, 'a') : 'ignore';
  const driver = spawn(kDriver, [`--port=${port}`], { env, stdio: ['ignore', log, log], detached: true });
  const processes = [driver, xvfb];
  for (const child of processes) running.add(child.pid);
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let tries = 0; ; tries++) {
      const ready = await fetch(`${base}/status`).then((r) => r.json(), () => null);
      if (ready?.value?.ready) break;
      if (tries > 200) throw new Error(`${kDriver} did not start on port ${port}`);
      await sleep(25);
    }
    const response = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] },
            timeouts: { script: 600000, pageLoad: 60000 },
          },
        },
      }),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`no WebKit session: ${JSON.stringify(reply.value)}`);
    const browser = new Browser(base, reply.value.sessionId, processes, profile);
    browser.home = await browser.call('GET', '/window');
    return browser;
  } catch (error) {
    stop(processes, profile);
    throw error;
  }
}
