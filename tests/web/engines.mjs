// The three browser engines that the page is held to, behind one interface:
// Chromium (Blink, V8) and Firefox ESR (Gecko, SpiderMonkey) through
// puppeteer-core, and WebKitGTK's MiniBrowser (WebKit, JavaScriptCore)
// through WebKitWebDriver under an X server of its own (Xvfb). Keys arrive
// as real key events (key down, key up) in each.
//
//   const engine = await launchEngine('webkit', { width: 1000, height: 780 });
//   await engine.goto(url);
//   await engine.run('return document.title');
//   await engine.keys(['4', 'Enter']);   // also 'Backspace', 'Tab', 'Shift+Tab', { control: 'd' }
//   await engine.print('/tmp/page.pdf');
//   await engine.close();
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import puppeteer from 'puppeteer-core';

import { launchBrowser } from './support.mjs';

export const kEngines = ['chromium', 'firefox', 'webkit'];

const kFirefox = process.env.CALCOMB_FIREFOX ?? '/usr/bin/firefox-esr';
// MiniBrowser is no command of its own: it lies in the WebKitGTK library's
// directory, under the system's multiarch name.
export function miniBrowser() {
  if (process.env.CALCOMB_MINIBROWSER) return process.env.CALCOMB_MINIBROWSER;
  for (const directory of readdirSync('/usr/lib')) {
    for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0']) {
      const path = join('/usr/lib', directory, api, 'MiniBrowser');
      if (existsSync(path)) return path;
    }
  }
  throw new Error('no MiniBrowser (webkit2gtk-driver installs it)');
}
const kWebDriver = process.env.CALCOMB_WEBKITWEBDRIVER ?? 'WebKitWebDriver';

// Starting a browser under a loaded machine takes seconds; a wait for the
// page takes as long as the engine needs, up to this.
const kStartTimeout = 60000;

// Processes started here (their process groups), stopped however the run
// ends: the drivers' browsers and Xvfb must not outlive the test.
const started = new Set();
function stopGroup(child) {
  if (!started.delete(child)) return;
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
}
// Directories made here, removed the same way.
const made = new Set();
function stopAll() {
  for (const child of [...started]) stopGroup(child);
  for (const directory of made) rmSync(directory, { recursive: true, force: true });
}
process.on('exit', stopAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    stopAll();
    process.exit(128 + { SIGINT: 2, SIGTERM: 15, SIGHUP: 1 }[signal]);
  });
}

// A command in a process group of its own.
export function startGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  started.add(child);
  child.on('exit', () => started.delete(child));
  return child;
}

// Asks the child's whole group to end, and makes it end after a while.
export async function endGroup(child, patience = 5000) {
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // already gone
    }
    await Promise.race([exited, sleep(patience)]);
  }
  stopGroup(child);
}

// Firefox's own traffic, beyond what puppeteer's profile already stops:
// nothing but the page may reach the network.
export const kQuietFirefox = {
  'app.update.auto': false,
  'app.update.enabled': false,
  'browser.discovery.enabled': false,
  'browser.newtabpage.activity-stream.feeds.snippets': false,
  'browser.newtabpage.activity-stream.telemetry': false,
  'browser.ping-centre.telemetry': false,
  'browser.region.network.url': '',
  'browser.region.update.enabled': false,
  'browser.safebrowsing.provider.google4.updateURL': '',
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'browser.topsites.contile.enabled': false,
  'captivedetect.canonicalURL': '',
  'dom.push.connection.enabled': false,
  'extensions.blocklist.enabled': false,
  'media.gmp-gmpopenh264.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.predictor.enabled': false,
  'network.prefetch-next': false,
  'network.trr.mode': 5,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.server': '',
};

// A browser driven by puppeteer: one tab.
async function puppeteerEngine(name, viewport) {
  let browser;
  let close;
  if (name === 'chromium') {
    ({ browser, close } = await launchBrowser());
  } else {
    // A fresh profile of puppeteer's making, removed when the browser closes.
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: kFirefox,
      headless: true,
      extraPrefsFirefox: kQuietFirefox,
      timeout: kStartTimeout,
    });
    close = () => browser.close();
  }
  const errors = [];
  let page;
  async function newTab() {
    const old = page;
    page = await browser.newPage();
    page.setDefaultTimeout(kStartTimeout);
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.setViewport(viewport);
    if (old) await old.close();
  }
  await newTab();
  return {
    name,
    newTab,
    goto: (url) => page.goto(url),
    run: (body, ...args) => page.evaluate(`(function () { ${body} }).apply(null, ${JSON.stringify(args)})`),
    // As WebDriver runs an asynchronous script: its last argument is the
    // function that it calls with its result.
    runAsync: (body, ...args) =>
      page.evaluate(`new Promise((done) => { (function () { ${body} }).apply(null, ${JSON.stringify(args)}.concat([done])); })`),
    async keys(keys) {
      for (const key of keys) {
        if (typeof key === 'object') {
          await page.keyboard.down('Control');
          await page.keyboard.press(`Key${key.control.toUpperCase()}`);
          await page.keyboard.up('Control');
        } else if (key.length === 1) {
          await page.keyboard.type(key);
        } else if (key === 'Shift+Tab') {
          await page.keyboard.down('Shift');
          await page.keyboard.press('Tab');
          await page.keyboard.up('Shift');
        } else {
          await page.keyboard.press(key);
        }
      }
    },
    screenshot: (path) => page.screenshot({ path }),
    // The page printed, as a PDF file.
    async print(path) {
      await page.pdf({ path, format: 'A4', printBackground: false });
    },
    errors: () => errors,
    close,
  };
}

// A free TCP port of 127.0.0.1, as the system hands one out.
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Xvfb on a display number that it picks itself among the free ones.
export async function startXvfb() {
  const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'],
                          { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let said = '';
  xvfb.stderr.setEncoding('utf8');
  xvfb.stderr.on('data', (chunk) => {
    said += chunk;
  });
  let number = '';
  xvfb.stdio[3].setEncoding('utf8');
  const ready = new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve(`:${number.trim()}`);
    });
    xvfb.on('exit', () => reject(new Error(`Xvfb ended before it was ready: ${said}`)));
  });
  const display = await Promise.race([ready, sleep(kStartTimeout).then(() => null)]);
  if (display === null) {
    stopGroup(xvfb);
    throw new Error('Xvfb did not start');
  }
  return { display, stop: () => endGroup(xvfb, 2000) };
}

// A W3C WebDriver client over fetch: the few commands the tests use.
class WebDriverSession {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async command(base, method, path, body) {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok || answer.value?.error) {
      throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  }

  command(method, path, body) {
    return WebDriverSession.command(this.base, method, `/session/${this.id}${path}`, body);
  }

  static async start(base, capabilities) {
    const value = await WebDriverSession.command(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new WebDriverSession(base, value.sessionId);
  }
}

// Sizes the current window so that its page area is viewport's size: the
// window's rectangle is its outer size, window decorations included, and
// the page learns of a new size a little later.
async function fitWindow(session, viewport) {
  const pageArea = () => session.command('POST', '/execute/sync', { script: 'return [innerWidth, innerHeight]', args: [] });
  // What the decorations took last time, the same for every window.
  session.frame ??= { width: 0, height: 0 };
  for (let attempt = 0; attempt < 5; ++attempt) {
    const width = viewport.width + session.frame.width;
    const height = viewport.height + session.frame.height;
    await session.command('POST', '/window/rect', { x: 0, y: 0, width, height });
    let area = await pageArea();
    for (const deadline = Date.now() + 2000; Date.now() < deadline; area = await pageArea()) {
      if (area[0] === viewport.width && area[1] === viewport.height) return;
      await sleep(20);
    }
    session.frame = { width: width - area[0], height: height - area[1] };
  }
  throw new Error(`no window with a page area of ${viewport.width} by ${viewport.height}`);
}

// WebKitGTK's MiniBrowser through WebKitWebDriver, under its own Xvfb, with
// its data in a fresh directory.
async function webkitEngine(viewport) {
  const xvfb = await startXvfb();
  const home = mkdtempSync(join(tmpdir(), 'calcomb-webkit-'));
  made.add(home);
  let driver;
  let session;
  try {
    const environment = {
      ...process.env,
      DISPLAY: xvfb.display,
      HOME: home,
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      NO_AT_BRIDGE: '1',
    };
    delete environment.WAYLAND_DISPLAY;
    // The port is free when asked for; another process may take it before
    // the driver does, so a driver that cannot listen gets another.
    let base;
    for (let attempt = 0; attempt < 5 && !base; ++attempt) {
      const port = await freePort();
      driver = startGroup(kWebDriver, [`--port=${port}`, '--host=127.0.0.1'],
                          { stdio: ['ignore', 'ignore', 'pipe'], env: environment });
      driver.stderr.resume();
      const deadline = Date.now() + kStartTimeout;
      while (driver.exitCode === null && Date.now() < deadline) {
        try {
          await WebDriverSession.command(`http://127.0.0.1:${port}`, 'GET', '/status');
          base = `http://127.0.0.1:${port}`;
          break;
        } catch {
          await sleep(20);
        }
      }
      if (!base) stopGroup(driver);
    }
    if (!base) throw new Error(`${kWebDriver} did not start`);
    session = await WebDriverSession.start(base, {
      'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
      timeouts: { script: kStartTimeout, pageLoad: kStartTimeout, implicit: 0 },
    });
    await fitWindow(session, viewport);
  } catch (error) {
    if (driver) stopGroup(driver);
    await xvfb.stop();
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
  const kKeys = { Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009' };
  const press = (value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }];
  return {
    name: 'webkit',
    async newTab() {
      const { handle } = await session.command('POST', '/window/new', { type: 'tab' });
      await session.command('DELETE', '/window');
      await session.command('POST', '/window', { handle });
      await fitWindow(session, viewport);
    },
    goto: (url) => session.command('POST', '/url', { url }),
    run: (body, ...args) => session.command('POST', '/execute/sync', { script: body, args }),
    runAsync: (body, ...args) => session.command('POST', '/execute/async', { script: body, args }),
    async keys(keys) {
      const actions = [];
      for (const key of keys) {
        if (typeof key === 'object') {
          actions.push({ type: 'keyDown', value: kKeys.Control }, ...press(key.control), { type: 'keyUp', value: kKeys.Control });
        } else if (key === 'Shift+Tab') {
          actions.push({ type: 'keyDown', value: kKeys.Shift }, ...press(kKeys.Tab), { type: 'keyUp', value: kKeys.Shift });
        } else {
          actions.push(...press(kKeys[key] ?? key));
        }
      }
      await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await session.command('DELETE', '/actions');
    },
    async screenshot(path) {
      writeFileSync(path, Buffer.from(await session.command('GET', '/screenshot'), 'base64'));
    },
    // WebDriver's Print Page, where the driver has it.
    async print(path) {
      writeFileSync(path, Buffer.from(await session.command('POST', '/print', { background: false }), 'base64'));
    },
    errors: () => [],  // WebDriver's classic protocol reports none
    async close() {
      try {
        await Promise.race([session.command('DELETE', ''), sleep(10000)]);
      } finally {
        await endGroup(driver, 5000);
        await xvfb.stop();
        rmSync(home, { recursive: true, force: true });
      }
    },
  };
}

// Launches one of kEngines with a page area of viewport's size.
export async function launchEngine(name, viewport) {
  if (name === 'webkit') return webkitEngine(viewport);
  if (name === 'chromium' || name === 'firefox') return puppeteerEngine(name, viewport);
  throw new Error(`no engine called ${name}`);
}
