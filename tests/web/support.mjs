// What the browser test and the page benchmark share: the page served from
// 127.0.0.1, and Debian's Chromium driven headless by puppeteer-core.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

import puppeteer from 'puppeteer-core';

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

// A static file server on a free port of 127.0.0.1; resolves to its base URL
// and a close function.
export async function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(root, path.endsWith('/') ? `${path}index.html` : path);
    try {
      const body = readFileSync(file);
      // As common static servers answer: the file's date, revalidated on use.
      const modified = statSync(file).mtime.toUTCString();
      if (request.headers['if-modified-since'] === modified) {
        response.writeHead(304);
        response.end();
        return;
      }
      response.writeHead(200, {
        'content-type': kTypes[extname(file)] ?? 'application/octet-stream',
        'last-modified': modified,
        'cache-control': 'no-cache',
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => server.close() };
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

// The lines the terminal shows, a wrapped line joined to the one it goes on
// from, trailing blanks and trailing empty lines left out.
export async function screenLines(page) {
  return page.evaluate(() => {
    const buffer = window.calcomb.terminal.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) {
      const line = buffer.getLine(i);
      const text = line.translateToString(true);
      if (line.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
    return lines.map((line) => line.replace(/\s+$/, ''));
  });
}

// The same for bytes written to a terminal: lines end at CR LF.
export function transcriptLines(text) {
  const lines = text.split('\r\n').map((line) => line.replace(/\s+$/, ''));
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// Report addresses differ between the module and the native program.
export function withoutAddresses(lines) {
  return lines.map((line) => line.replace(/\$[0-9A-F]{8}/g, '$ADDR'));
}
