// The time from the page's navigation to the menu on the screen, in headless
// Chromium on the page served from 127.0.0.1: the best and the median of a
// number of fresh loads.
//   node bench/web_load.mjs [WEB_DIRECTORY] [LOADS]
import { launchBrowser, serve } from '../tests/web/support.mjs';

const webDirectory = process.argv[2] ?? 'build-wasm/web';
const loads = Number(process.argv[3] ?? 15);
const server = await serve(webDirectory);
const { browser, close } = await launchBrowser();
const times = [];
try {
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.goto(server.url);
    // The menu's last line on the screen, looked for at every frame.
    const shownAt = await page.waitForFunction(
      () => {
        const buffer = window.calcomb?.terminal.buffer.active;
        const line = buffer?.getLine(5)?.translateToString(true);
        return line === 'Scrivere il numero scelto poi premere return' ? performance.now() : false;
      },
      { polling: 'raf', timeout: 10000 },
    );
    times.push(await shownAt.jsonValue());
    await page.close();
  }
} finally {
  await close();
  server.close();
}
times.sort((a, b) => a - b);
console.log(`page load to menu on screen: best ${times[0].toFixed(0)} ms, median ${times[Math.floor(times.length / 2)].toFixed(0)} ms (${loads} loads; the first one's cold caches included)`);
