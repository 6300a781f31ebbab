// The bytes the page costs a visitor, in headless Chromium on the page served
// from 127.0.0.1 by a server that compresses as common ones do (gzip level 6,
// all but the PNG icons) and answers with file dates, revalidated on use: a
// first visit in a fresh profile, until the menu is on the screen and the
// service worker has kept the page's files; then a revisit in a new tab.
// Counted as the bytes the server writes, headers included, so the service
// worker's own requests count too.
//   node bench/web_bytes.mjs [WEB_DIRECTORY]
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { gzipSync } from 'node:zlib';

import { launchBrowser, serve } from '../tests/web/support.mjs';

const webDirectory = process.argv[2] ?? 'build-wasm/web';
const server = await serve(webDirectory, { gzip: true });
const { browser, close } = await launchBrowser();

// The page loaded in a new tab until the menu shows and a service worker
// controls it; then the server's bytes and answers since the last visit.
let bytesBefore = 0;
let answersBefore = 0;
async function visit(context) {
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(
    () => window.calcomb?.terminal.buffer.active.getLine(5)?.translateToString(true) ===
          'Scrivere il numero scelto poi premere return' && navigator.serviceWorker.controller !== null,
    { timeout: 20000 },
  );
  await sleep(1000);  // anything still on its way
  await page.close();
  const bytes = server.bytesSent() - bytesBefore;
  const answers = server.answers().slice(answersBefore);
  bytesBefore += bytes;
  answersBefore += answers.length;
  const statuses = {};
  for (const { status } of answers) statuses[status] = (statuses[status] ?? 0) + 1;
  const counts = Object.entries(statuses).map(([status, count]) => `${count} x ${status}`).join(', ');
  return `${(bytes / 1024).toFixed(1)} KiB in ${answers.length} answers (${counts})`;
}

try {
  const context = await browser.createBrowserContext();
  console.log(`first visit: ${await visit(context)}`);
  console.log(`revisit:     ${await visit(context)}`);
  await context.close();
} finally {
  await close();
  await server.close();
}

// The same from the files alone: each as gzip -6 makes it, the icons as they are.
let total = 0;
for (const name of readdirSync(webDirectory).sort()) {
  const bytes = readFileSync(join(webDirectory, name));
  total += name.endsWith('.png') ? bytes.length : gzipSync(bytes, { level: 6 }).length;
}
console.log(`the page's files: ${(total / 1024).toFixed(1)} KiB, gzip -6 but the icons`);
