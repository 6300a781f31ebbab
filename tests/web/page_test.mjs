// The page on a phone's screen and with no network, in headless Chromium,
// against the native program typed into on a terminal:
// - sessions typed as on-screen keyboards type (text inserted or composed,
//   Enter as a key or as an input event alone), on a phone, on a 320-px
//   screen and across a rotation: the screen's rows, joined where they wrap,
//   must be what a terminal running the native program shows;
// - no row wider than the terminal, no sideways scrolling, a readable font;
// - less motion, high contrast and 200 % zoom;
// - the manifest and its icons;
// - a reload with the server gone; a new build after an older one.
//   node tests/web/page_test.mjs NATIVE_PROGRAM WEB_DIRECTORY [SCREENSHOT_PREFIX]
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { KnownDevices } from 'puppeteer-core';

import { describe, launchBrowser, nativeOnTerminal, screenLines, screenReaching, serve, stepLines,
         withoutAddresses } from './support.mjs';

const [nativeProgram, webDirectory, screenshots] = process.argv.slice(2);
if (!nativeProgram || !webDirectory) {
  console.error('usage: page_test.mjs NATIVE_PROGRAM WEB_DIRECTORY [SCREENSHOT_PREFIX]');
  process.exit(2);
}

// Each step is a line: its text inserted at once ('text') or built up in a
// composition and then committed ('composition'), then Enter as a key event
// ('key') or as an input event with no key event ('input').
const kSessions = [
  { name: 'walk-through', steps: [{ keys: '4', text: 'text', enter: 'key' },
                                  { keys: '5 3', text: 'composition', enter: 'input' },
                                  { keys: '5', text: 'text', enter: 'input' }] },
  { name: 'long lines', steps: [{ keys: '2', text: 'composition', enter: 'key' },
                                { keys: '12 9', text: 'text', enter: 'input' },
                                { keys: '0', text: 'composition', enter: 'input' },
                                { keys: '3', text: 'text', enter: 'key' },
                                { keys: '20', text: 'composition', enter: 'key' },
                                { keys: '5', text: 'text', enter: 'key' }] },
  { name: 'overflow, error 205', steps: [{ keys: '3', text: 'text', enter: 'input' },
                                         { keys: '171', text: 'composition', enter: 'input' }] },
  { name: 'not a number, error 106', steps: [{ keys: '1', text: 'composition', enter: 'key' },
                                             { keys: '5 x', text: 'text', enter: 'key' }] },
];

const kPhone = KnownDevices['Pixel 5'];
const kNarrow = {
  userAgent: kPhone.userAgent,
  viewport: { width: 320, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false },
};
const kDesktop = { width: 1280, height: 800 };

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) {
    ++failures;
    if (detail) console.log(detail);
  }
}

// One line as an on-screen keyboard sends it.
async function typeStep(page, client, step) {
  if (step.text === 'composition') {
    for (let i = 1; i <= step.keys.length; ++i) {
      const text = step.keys.slice(0, i);
      await client.send('Input.imeSetComposition', { text, selectionStart: i, selectionEnd: i });
    }
  }
  await client.send('Input.insertText', { text: step.keys });
  if (step.enter === 'key') await page.keyboard.press('Enter');
  else await client.send('Input.insertText', { text: '\n' });  // an input event of a line break, no key
}

// A tap on the terminal, after the focus has gone elsewhere: whether the
// terminal's text area, where the on-screen keyboard types, has it again.
async function tapFocuses(page) {
  await page.evaluate(() => document.activeElement?.blur());
  const box = await (await page.$('#terminal')).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  return page.evaluate(() => document.activeElement === window.calcomb.terminal.textarea);
}

// The session typed into the page at URL once it shows what the native
// program showed before each line; the screen and the exit code at its end.
async function pageScreen(page, url, session, expected) {
  await page.goto(url);
  await page.waitForFunction(() => window.calcomb !== undefined);
  const client = await page.createCDPSession();
  const tapped = await tapFocuses(page);
  let shown = 0;
  for (const step of session.steps) {
    const [line] = stepLines(step);
    const echoAt = expected.lines.indexOf(line, shown);
    await screenReaching(() => screenLines(page), expected.lines.slice(0, echoAt === -1 ? shown : echoAt));
    await typeStep(page, client, step);
    shown = echoAt + 1;
  }
  await page.waitForFunction(() => window.calcomb.exitCode !== null, { timeout: 20000 });
  const lines = await screenReaching(() => screenLines(page), expected.lines);
  await client.detach();
  return { lines, exitCode: await page.evaluate(() => window.calcomb.exitCode), tapped };
}

function sameScreen(got, expected) {
  return got.exitCode === expected.exitCode && got.lines.join('\n') === expected.lines.join('\n');
}

function screenDetail(got, expected) {
  return `native (exit code ${expected.exitCode}):\n${describe(expected.lines)}\n` +
         `page (exit code ${got.exitCode}):\n${describe(got.lines)}`;
}

// How the page lies on the screen: the terminal's size, its box, the
// rightmost edge of any row's text, the document's width against the
// window's, the font's size, and whether a row wraps.
function layout(page) {
  return page.evaluate(() => {
    const { terminal } = window.calcomb;
    const box = document.getElementById('terminal').getBoundingClientRect();
    let rowsRight = 0;
    for (const row of document.querySelectorAll('.xterm-rows > div')) {
      const range = document.createRange();
      range.selectNodeContents(row);
      rowsRight = Math.max(rowsRight, range.getBoundingClientRect().right);
    }
    const buffer = terminal.buffer.active;
    let wrapped = false;
    for (let i = 0; i < buffer.length; ++i) wrapped ||= buffer.getLine(i).isWrapped;
    return {
      cols: terminal.cols,
      boxRight: box.right,
      screenRight: document.querySelector('.xterm-screen').getBoundingClientRect().right,
      rowsRight,
      scrollWidth: document.documentElement.scrollWidth,
      innerWidth: window.innerWidth,
      fontSize: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
      wrapped,
    };
  });
}

function checkLayout(where, shape, { wraps }) {
  const fits = shape.rowsRight <= shape.boxRight && shape.screenRight <= shape.boxRight;
  check(fits, `${where}: no row wider than the terminal (${shape.cols} columns)`, JSON.stringify(shape));
  check(shape.scrollWidth <= shape.innerWidth, `${where}: no sideways scroll`, JSON.stringify(shape));
  check(shape.fontSize >= 14, `${where}: font of ${shape.fontSize} px`);
  if (wraps) check(shape.wrapped, `${where}: long lines wrap`, JSON.stringify(shape));
}

// The sessions on a small screen: each against the native program, the tap
// that brings up the keyboard, the layout once the screen is full of text.
async function screenSessions(browser, url, name, device) {
  const page = await browser.newPage();
  await page.emulate(device);
  for (const session of kSessions) {
    const expected = await nativeOnTerminal(nativeProgram, session);
    const got = await pageScreen(page, url, session, expected);
    check(got.tapped, `${name}, ${session.name}: a tap focuses the terminal`);
    check(sameScreen(got, expected), `${name}, ${session.name}: exit code ${got.exitCode}, ${got.lines.length} lines`,
          screenDetail(got, expected));
    checkLayout(`${name}, ${session.name}`, await layout(page), { wraps: true });
    if (session.name === 'walk-through' && screenshots && device === kPhone) {
      await page.screenshot({ path: `${screenshots}-phone.png` });
    }
  }
  return page;
}

// A phone turned: the terminal takes the new width, and the screen still
// joins to the same lines.
async function rotation(browser, url) {
  const page = await browser.newPage();
  await page.emulate(kPhone);
  const session = kSessions.find((s) => s.name === 'long lines');
  const expected = await nativeOnTerminal(nativeProgram, session);
  const got = await pageScreen(page, url, session, expected);
  const upright = await layout(page);
  await page.emulate(KnownDevices['Pixel 5 landscape']);
  await page.waitForFunction((cols) => window.calcomb.terminal.cols > cols, { timeout: 5000 }, upright.cols)
    .catch(() => {});
  const turned = await layout(page);
  check(turned.cols > upright.cols, `rotation: ${upright.cols} columns upright, ${turned.cols} turned`);
  checkLayout('rotation', turned, { wraps: false });
  const lines = withoutAddresses(await screenLines(page));
  check(sameScreen({ lines, exitCode: got.exitCode }, expected), 'rotation: the same lines after the turn',
        screenDetail({ lines, exitCode: got.exitCode }, expected));
  await page.close();
}

// A desktop window narrowed to 320 px: the terminal follows.
async function narrowedWindow(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(kDesktop);
  const session = kSessions[0];
  const expected = await nativeOnTerminal(nativeProgram, session);
  await pageScreen(page, url, session, expected);
  const wide = await layout(page);
  await page.setViewport({ width: 320, height: 600 });
  await page.waitForFunction((cols) => window.calcomb.terminal.cols < cols, { timeout: 5000 }, wide.cols)
    .catch(() => {});
  const narrow = await layout(page);
  check(narrow.cols < wide.cols, `window narrowed: ${wide.cols} columns, then ${narrow.cols}`);
  checkLayout('window narrowed to 320 px', narrow, { wraps: true });
  if (screenshots) {
    await page.setViewport(kDesktop);
    await page.screenshot({ path: `${screenshots}-desktop.png` });
  }
  await page.close();
}

// The page under a user's settings: less motion (no blinking cursor, and
// the setting followed while the page is open), Windows' high contrast
// (the text on its background, and the cursor, still seen), and 200 % zoom
// (a 1280-px window at twice the size: the walk-through still shows as the
// native program's, in a terminal that fits).
async function userSettings(browser, url) {
  const page = await browser.newPage();
  const client = await page.createCDPSession();
  const emulate = (features) => client.send('Emulation.setEmulatedMedia', { features });
  const blinks = () => page.evaluate(() => window.calcomb.terminal.options.cursorBlink);
  await emulate([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  await page.goto(url);
  await page.waitForFunction(() => window.calcomb !== undefined);
  check(!(await blinks()), 'less motion: the cursor does not blink');
  await emulate([{ name: 'prefers-reduced-motion', value: 'no-preference' }]);
  await page.waitForFunction(() => window.calcomb.terminal.options.cursorBlink, { timeout: 5000 }).catch(() => {});
  check(await blinks(), 'motion allowed again: the cursor blinks');

  // The cursor as it stands while the terminal has the focus: a block,
  // and not blinking, so that it is not caught in its dark phase.
  await emulate([{ name: 'forced-colors', value: 'active' }, { name: 'prefers-reduced-motion', value: 'reduce' }]);
  await page.evaluate(() => window.calcomb.terminal.focus());
  await page.waitForFunction(() => document.querySelector('.xterm-cursor-block') !== null, { timeout: 5000 })
    .catch(() => {});
  const contrast = await page.evaluate(() => {
    // WCAG's contrast ratio of two computed colours.
    const luminance = (colour) => {
      const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
        const v = Number(c) / 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (a, b) => {
      const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (high + 0.05) / (low + 0.05);
    };
    const rows = getComputedStyle(document.querySelector('.xterm-rows')).color;
    const background = getComputedStyle(document.getElementById('terminal')).backgroundColor;
    const cursor = document.querySelector('.xterm-cursor-block');
    const cursorColour = cursor ? getComputedStyle(cursor).backgroundColor : background;
    return { text: ratio(rows, background), cursor: ratio(cursorColour, background), rows, background, cursorColour };
  });
  check(contrast.text >= 4.5, `high contrast: text ${contrast.text.toFixed(1)}:1 on its background`,
        JSON.stringify(contrast));
  check(contrast.cursor >= 3, `high contrast: cursor ${contrast.cursor.toFixed(1)}:1 on the background`,
        JSON.stringify(contrast));
  await emulate([]);

  await page.setViewport({ width: kDesktop.width / 2, height: kDesktop.height / 2, deviceScaleFactor: 2 });
  const session = kSessions[0];
  const expected = await nativeOnTerminal(nativeProgram, session);
  const got = await pageScreen(page, url, session, expected);
  check(sameScreen(got, expected), `200 % zoom: exit code ${got.exitCode}, ${got.lines.length} lines`,
        screenDetail(got, expected));
  checkLayout('200 % zoom', await layout(page), { wraps: false });
  await client.detach();
  await page.close();
}

// Width and height of a PNG, from its header.
function pngSize(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!signature.every((byte, i) => bytes[i] === byte)) return null;
  const view = new DataView(new Uint8Array(bytes).buffer);
  return `${view.getUint32(16)}x${view.getUint32(20)}`;
}

async function manifest(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const fetched = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const response = await fetch(link.href);
    const manifest = await response.json();
    const icons = [];
    for (const icon of manifest.icons) {
      const answer = await fetch(new URL(icon.src, link.href));
      icons.push({ ...icon, contentType: answer.headers.get('content-type'),
                   bytes: [...new Uint8Array(await answer.arrayBuffer()).slice(0, 24)] });
    }
    return { manifest, startUrl: new URL(manifest.start_url, link.href).href, icons };
  });
  const { manifest: m } = fetched;
  const colour = /^#[0-9a-f]{6}$/i;
  check(typeof m.name === 'string' && m.name.length > 0 && typeof m.short_name === 'string' &&
        m.short_name.length > 0 && m.short_name.length <= 12, `manifest: name "${m.name}", short name "${m.short_name}"`);
  check(fetched.startUrl === url, `manifest: start_url ${fetched.startUrl}`);
  check(m.display === 'standalone', `manifest: display ${m.display}`);
  check(colour.test(m.theme_color) && colour.test(m.background_color),
        `manifest: theme colour ${m.theme_color}, background ${m.background_color}`);
  for (const size of ['192x192', '512x512']) {
    const icon = fetched.icons.find((i) => i.sizes === size);
    const ok = icon !== undefined && icon.type === 'image/png' && icon.contentType === 'image/png' &&
               pngSize(icon.bytes) === size;
    check(ok, `manifest: icon of ${size}`, JSON.stringify(icon));
  }
  // Chromium's own reading: the manifest parsed without complaint, and
  // nothing keeping the page from being installed.
  const client = await page.createCDPSession();
  const { errors } = await client.send('Page.getAppManifest');
  check(errors.length === 0, 'manifest: read by Chromium without errors', JSON.stringify(errors));
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, 'installable', JSON.stringify(installabilityErrors));
  await page.close();
}

// Whether anything listens at URL's port.
function listening(url) {
  return new Promise((resolve) => {
    const socket = connect(Number(new URL(url).port), '127.0.0.1');
    socket.on('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
}

// The walk-through with no network; the page must be the build named.
async function offlineSession(page, url, what, build) {
  const session = kSessions[0];
  const expected = await nativeOnTerminal(nativeProgram, session);
  check(!(await listening(url)), `${what}: the server is gone`);
  const got = await pageScreen(page, url, session, expected);
  check(sameScreen(got, expected), `${what}: the session runs (exit code ${got.exitCode}, ${got.lines.length} lines)`,
        screenDetail(got, expected));
  const shown = await page.evaluate(() => [document.title, window.calcombMark ?? null]);
  check(shown.join('|') === build.join('|'), `${what}: the files of one build, ${JSON.stringify(shown)}`);
}

// The cache names the page's origin holds.
function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

function workerCache(directory) {
  return `calcomb-${/const kBuild = '([^']+)'/.exec(readFileSync(join(directory, 'sw.js'), 'utf8'))[1]}`;
}

// Offline, then a new build: the page served from a copy of the build, the
// server stopped and started again on the same port.
async function offlineAndUpdate(browser) {
  const copy = mkdtempSync(join(tmpdir(), 'calcomb-page-'));
  try {
    cpSync(webDirectory, copy, { recursive: true });
    // Dated in the past, so that a file changed later has another date.
    const past = new Date(Date.now() - 3600_000);
    for (const name of readdirSync(copy)) utimesSync(join(copy, name), past, past);
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(kDesktop);
    let server = await serve(copy);
    const { url } = server;
    const port = Number(new URL(url).port);
    await page.goto(url);
    const title = await page.title();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const oldCache = workerCache(copy);
    check(JSON.stringify(await cacheNames(page)) === JSON.stringify([oldCache]), `first visit: the files kept in ${oldCache}`);
    // A page of the build the worker keeps gets the rest of its files from
    // the cache: the server is asked for the page itself alone (and for the
    // worker's script, which the browser checks for a new build).
    const before = server.answers().length;
    const expected = await nativeOnTerminal(nativeProgram, kSessions[0]);
    const again = await pageScreen(page, url, kSessions[0], expected);
    check(sameScreen(again, expected), `visit again: the session runs (exit code ${again.exitCode})`, screenDetail(again, expected));
    const asked = server.answers().slice(before).map((answer) => answer.path).filter((path) => path !== '/sw.js');
    check(asked.join(' ') === '/', `visit again: only the page asked of the server (${asked.join(' ')})`);
    await server.close();
    await offlineSession(page, url, 'reload with no network', [title, null]);
    const otherTab = await context.newPage();
    await otherTab.setViewport(kDesktop);
    await offlineSession(otherTab, url, 'new tab with no network', [title, null]);
    await otherTab.close();

    // A new build: two of its files changed, its worker rewritten by the build.
    const newTitle = `${title} (nuova)`;
    const index = join(copy, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace(/<title>[^<]*<\/title>/, `<title>${newTitle}</title>`));
    writeFileSync(join(copy, 'page.mjs'), `${readFileSync(join(copy, 'page.mjs'), 'utf8')}\nwindow.calcombMark = 'nuova';\n`);
    execFileSync(process.execPath, [new URL('../../web/finish_page.mjs', import.meta.url).pathname, copy]);
    const newCache = workerCache(copy);
    check(newCache !== oldCache, `new build: cache ${newCache} after ${oldCache}`);
    server = await serve(copy, { port });
    await page.goto(url);
    await page.waitForFunction(() => window.calcomb !== undefined);
    const first = await page.evaluate(() => [document.title, window.calcombMark ?? null]);
    check(first.join('|') === [newTitle, 'nuova'].join('|'), `first visit after the new build: ${JSON.stringify(first)}`);
    await page.waitForFunction((name) => caches.keys().then((keys) => keys.length === 1 && keys[0] === name),
                               { timeout: 20000 }, newCache).catch(() => {});
    check(JSON.stringify(await cacheNames(page)) === JSON.stringify([newCache]),
          `new build: the older build's files dropped, ${JSON.stringify(await cacheNames(page))} kept`);
    await server.close();
    await offlineSession(page, url, 'new build, reload with no network', [newTitle, 'nuova']);
    await context.close();
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
}

// A 360-px phone: the session is read in the reading view, where no word
// and no number is split across two lines and nothing scrolls sideways;
// the terminal below it shows the input's row alone. Each token's boxes
// must lie on one line.
const kPhone360 = {
  userAgent: kPhone.userAgent,
  viewport: { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false },
};

async function readingView(browser, url) {
  const page = await browser.newPage();
  await page.emulate(kPhone360);
  const session = kSessions.find((s) => s.name === 'long lines');
  const expected = await nativeOnTerminal(nativeProgram, session);
  const got = await pageScreen(page, url, session, expected);
  check(sameScreen(got, expected), '360 px: the long lines typed, the same screen', screenDetail(got, expected));
  // The reading view is drawn with the next frame.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const view = await page.evaluate(() => {
    const region = document.getElementById('transcript');
    const split = [];
    const walker = document.createTreeWalker(region, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const token of node.data.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, token.index);
        range.setEnd(node, token.index + token[0].length);
        const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
        if (tops.size > 1) split.push(token[0]);
      }
    }
    const rows = [...document.querySelectorAll('#terminal .xterm-rows > div')]
      .filter((row) => getComputedStyle(row).visibility !== 'hidden' && row.textContent.trim() !== '');
    return {
      shown: region.getBoundingClientRect().height > 0 && getComputedStyle(region).visibility !== 'hidden',
      text: region.textContent,
      split,
      rows: rows.map((row) => row.textContent.trim()),
      scrollWidth: document.documentElement.scrollWidth,
      innerWidth: window.innerWidth,
      fontSize: parseFloat(getComputedStyle(region).fontSize),
    };
  });
  const lines = expected.lines.filter((line) => line !== '');
  const read = withoutAddresses(view.text.split('\n'));
  check(view.shown && lines.every((line) => read.includes(line)), '360 px: the reading view shows every line of the run');
  check(view.split.length === 0, '360 px: no word or number split across two lines of the reading view',
        JSON.stringify(view.split));
  check(view.rows.length === 0, '360 px: the terminal shows no row of output, only the input\'s', JSON.stringify(view.rows));
  check(view.scrollWidth <= view.innerWidth, `360 px: no sideways scroll (${view.scrollWidth} px)`);
  check(view.fontSize >= 14, `360 px: the reading view's font of ${view.fontSize} px`);
  await page.close();
}

// axe-core's rules, colour contrast among them, in the light and the dark
// theme, on a desktop and on a phone.
const kAxeSource = readFileSync(new URL('../../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
async function themes(browser, url) {
  for (const [name, device] of [['desktop', null], ['360 px', kPhone360]]) {
    const page = await browser.newPage();
    if (device) await page.emulate(device);
    else await page.setViewport(kDesktop);
    for (const theme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: theme }]);
      await page.goto(url);
      await page.waitForFunction(() => window.calcomb?.terminal.buffer.active.length > 5);
      await page.evaluate(kAxeSource);
      const colours = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
                                                  window.calcomb.terminal.options.theme.background]);
      const violations = await page.evaluate(async () => (await axe.run(document, { resultTypes: ['violations'] })).violations
        .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
      const lightOnes = colours[0] === 'rgb(247, 247, 247)' && colours[1] === '#ffffff';
      check(theme === 'light' ? lightOnes : !lightOnes && colours[1] === '#000000',
            `${name}, ${theme} theme: the page's and the terminal's background ${colours.join(', ')}`);
      check(violations.length === 0, `${name}, ${theme} theme: axe-core finds nothing`, violations.join('\n'));
    }
    await page.close();
  }
}

const server = await serve(webDirectory);
const { browser, close } = await launchBrowser();
const foreign = [];
const pageErrors = [];
browser.on('targetcreated', async (target) => {
  const page = await target.page();
  if (!page) return;
  page.on('request', (request) => {
    if (!request.url().startsWith('http://127.0.0.1:')) foreign.push(request.url());
  });
  page.on('pageerror', (error) => pageErrors.push(String(error)));
});
try {
  await (await screenSessions(browser, server.url, 'phone', kPhone)).close();
  await (await screenSessions(browser, server.url, '320 px', kNarrow)).close();
  await rotation(browser, server.url);
  await narrowedWindow(browser, server.url);
  await readingView(browser, server.url);
  await themes(browser, server.url);
  await userSettings(browser, server.url);
  await manifest(browser, server.url);
  await offlineAndUpdate(browser);
  check(foreign.length === 0, 'nothing loaded from other sites', foreign.join(' '));
  check(pageErrors.length === 0, 'no errors in the page', pageErrors.join('; '));
} finally {
  await close();
  await server.close();
}
process.exit(failures === 0 ? 0 : 1);
