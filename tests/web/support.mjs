// What the browser tests and the page benchmark share: the page served from
// 127.0.0.1, Debian's Chromium driven headless by puppeteer-core, and the
// native program fed typed sessions on a terminal.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { gzipSync } from 'node:zlib';

import puppeteer from 'puppeteer-core';

import { onTerminal } from './native.mjs';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// A static file server on 127.0.0.1, on a free port or the one given;
// resolves to its base URL, the bytes it has sent (headers included), the
// answers it has given (path and status), and a close function that also
// drops the connections kept open. With gzip, it
// compresses text as common servers do (level 6).
export async function serve(root, { port = 0, gzip = false } = {}) {
  const answers = [];
  const server = createServer((request, response) => {
    response.on('finish', () => answers.push({ path: request.url, status: response.statusCode }));
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(root, path.endsWith('/') ? `${path}index.html` : path);
    try {
      let body = readFileSync(file);
      // As common static servers answer: the file's date, revalidated on use.
      const modified = statSync(file).mtime.toUTCString();
      if (request.headers['if-modified-since'] === modified) {
        response.writeHead(304);
        response.end();
        return;
      }
      const headers = {
        'content-type': kTypes[extname(file)] ?? 'application/octet-stream',
        'last-modified': modified,
        'cache-control': 'no-cache',
      };
      if (gzip && extname(file) !== '.png' && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        body = gzipSync(body, { level: 6 });
        headers['content-encoding'] = 'gzip';
        headers.vary = 'accept-encoding';
      }
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  const sockets = new Set();
  server.on('connection', (socket) => sockets.add(socket));
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    answers: () => answers.slice(),
    bytesSent: () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, 0),
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// Chromium as the machine has it, headless, with nothing of its own going
// out to the network.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'calcomb-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CALCOMB_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The lines the terminal shows of the current run (from the line where it
// began, below the earlier runs of the visit), a wrapped line joined to the
// one it goes on from, trailing blanks and trailing empty lines left out:
// the body of a script run in the page, for drivers that take scripts as
// text.
export const kScreenLinesScript = `
  const buffer = window.calcomb.terminal.buffer.active;
  const lines = [];
  for (let i = window.calcomb.runLine ?? 0; i < buffer.length; ++i) {
    const line = buffer.getLine(i);
    const text = line.translateToString(true);
    if (line.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
  return lines.map((line) => line.replace(/\\s+$/, ''));`;

// The same lines from a puppeteer page.
export async function screenLines(page) {
  return page.evaluate(`(() => { ${kScreenLinesScript} })()`);
}

// Report addresses differ between the module and the native program.
export function withoutAddresses(lines) {
  return lines.map((line) => line.replace(/\$[0-9A-F]{8}/g, '$ADDR'));
}

// The lines a step hands the program, as the screen echoes them.
export function stepLines(step) {
  if (step.paste !== undefined) return step.paste.split('\n').slice(0, -1);
  if (step.control !== undefined) return [];
  return [typedLine(step.keys)];
}

// What a line's keys hand the program, Backspace applied.
function typedLine(keys) {
  const line = [];
  for (const key of keys) {
    if (key === '\b') line.pop();
    else line.push(key);
  }
  return line.join('');
}

// A step as a terminal's keyboard sends it: Enter is CR, Backspace DEL,
// Ctrl-D and Ctrl-C their control characters; a paste sends its line ends
// as Enter.
function terminalBytes(step) {
  if (step.paste !== undefined) return step.paste.replace(/\n/g, '\r');
  if (step.control !== undefined) return step.control === 'd' ? '\x04' : '\x03';
  return `${step.keys.replace(/\x08/g, '\x7f')}\r`;
}

// The lines of an error report's address (two), or [] without a report.
export function reportLines(lines) {
  const at = lines.findIndex((line) => /^Runtime error \d+ at \$[0-9A-F]{8}$/.test(line));
  return at === -1 ? [] : lines.slice(at, at + 2);
}

// The native program at nativeProgram on a terminal, each step typed once it
// waits for it, as a user types: what the terminal shows, echo included, as
// lines and as one text with CR LF line ends (report addresses masked, the
// report itself apart), and the exit code.
export async function nativeOnTerminal(nativeProgram, session) {
  const { lines, text, exitCode } = await onTerminal(nativeProgram, session.steps.map(terminalBytes), (bytes) =>
    Math.max(1, bytes.split('\r').length - 1));
  return { lines: withoutAddresses(lines), text: withoutAddresses([text])[0], report: reportLines(lines), exitCode };
}

export function describe(lines) {
  return lines.map((line, i) => `${String(i + 1).padStart(3)} | ${line}`).join('\n');
}

// The screen that readLines gives (address digits masked) once it shows at
// least the lines wanted, or what it shows after a long wait.
export async function screenReaching(readLines, wanted, patience = 20000) {
  const deadline = Date.now() + patience;
  for (;;) {
    const lines = withoutAddresses(await readLines());
    const reached = wanted.every((line, i) => lines[i] === line) && lines.length >= wanted.length;
    if (reached || Date.now() > deadline) return lines;
    await sleep(10);
  }
}
