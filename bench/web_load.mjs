// The time from the page's navigation to the menu on the screen, in each
// browser engine (Chromium, Firefox, WebKit) on the page served from
// 127.0.0.1: the best and the median of a number of loads, each in a fresh
// tab, with the milestones before it (medians) to show where the time goes.
//   node bench/web_load.mjs [--engines=chromium,firefox,webkit] [--marks] [WEB_DIRECTORY] [LOADS]
// With --marks, the page's script is given marks of its own steps (its
// start, the terminal opened and fitted, the module compiled and
// instantiated) and the page has no service worker, to see the network's
// path alone.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { kEngines } from '../tests/web/engines.mjs';
import { serve } from '../tests/web/support.mjs';
import { measureLoads, median } from './web_runs.mjs';

const options = process.argv.slice(2).filter((argument) => argument.startsWith('--'));
const [webDirectory = 'build-wasm/web', loads = 15] = process.argv.slice(2).filter((argument) => !argument.startsWith('--'));
const engineOption = options.find((option) => option.startsWith('--engines='));
const engines = engineOption ? engineOption.slice('--engines='.length).split(',') : kEngines;

// The page as it is, but for a watch at the top of its head that looks at
// every animation frame from the first one on: the same in every engine,
// whatever its driver can do, and long before the menu can come.
// It also notes when the module's compile ends and the first frame at which
// the page's script has opened the terminal.
const kWatch = `<script>
(function look() {
  if (window.calcombModule && window.calcombCompiled === undefined) {
    window.calcombCompiled = null;
    window.calcombModule.then(() => { window.calcombCompiled = performance.now(); });
  }
  if (window.calcomb && window.calcombOpened === undefined) window.calcombOpened = performance.now();
  const line = window.calcomb?.terminal.buffer.active.getLine(5)?.translateToString(true);
  if (line === 'Scrivere il numero scelto poi premere return') window.calcombMenuShown = performance.now();
  else requestAnimationFrame(look);
})();
</script>`;
const watched = mkdtempSync(join(tmpdir(), 'calcomb-web-load-'));
cpSync(webDirectory, watched, { recursive: true });
const index = readFileSync(join(watched, 'index.html'), 'utf8');
if (!index.includes('<head>')) throw new Error(`no <head> in ${webDirectory}/index.html`);
writeFileSync(join(watched, 'index.html'), index.replace('<head>', `<head>\n${kWatch}`));

// Marks put after the lines of page.mjs that begin each step.
const kMarks = [
  ['const terminal = new Terminal(', 'script', true],
  ['fit.fit();\n', 'fitted', false],
  ['  const module = await compiled;\n', 'compiled', false],
  ['  wasi.attach(instance);\n', 'instantiated', true],
];
const marks = options.includes('--marks');
if (marks) {
  let page = readFileSync(join(watched, 'page.mjs'), 'utf8');
  for (const [line, name, before] of kMarks) {
    if (!page.includes(line)) throw new Error(`no line ${JSON.stringify(line)} in page.mjs for the mark ${name}`);
    const mark = `performance.mark('${name}');\n`;
    page = page.replace(line, before ? `${mark}${line}` : `${line}${mark}`);
  }
  writeFileSync(join(watched, 'page.mjs'), page);
  writeFileSync(join(watched, 'sw.js'), '');
}

// The time the menu came and the page's milestones, once the menu is there.
const kMenuScript = `
  if (window.calcombMenuShown === undefined) return null;
  const [navigation] = performance.getEntriesByType('navigation');
  const resource = (name) => performance.getEntriesByType('resource').find((entry) => entry.name.endsWith(name));
  return {
    menu: window.calcombMenuShown,
    response: navigation.responseEnd,
    interactive: navigation.domInteractive,
    loaded: navigation.loadEventEnd || undefined,
    wasm: resource('calcomb.wasm')?.responseEnd,
    xterm: resource('xterm.mjs')?.responseEnd,
    compiled: window.calcombCompiled ?? undefined,
    opened: window.calcombOpened,
    ...Object.fromEntries(performance.getEntriesByType('mark').map((mark) => ['mark ' + mark.name, mark.startTime])),
  };`;

async function menuTime(engine) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const time = await engine.run(kMenuScript);
    if (time) return time;
    if (Date.now() > deadline) throw new Error(`no menu in ${engine.name}`);
    await sleep(20);
  }
}

const server = await serve(watched);
try {
  for (const name of engines) {
    const times = (await measureLoads([name], server.url, loads, menuTime)).get(name);
    const menus = times.map((time) => time.menu).sort((a, b) => a - b);
    const milestone = (key) => (median(times.map((time) => time[key])) ?? NaN).toFixed(0);
    console.log(`${name}: page load to menu on screen: best ${menus[0].toFixed(0)} ms, median ${median(menus).toFixed(0)} ms ` +
                `(${loads} loads, the first one's cold caches included)`);
    console.log(`  medians, ms from the navigation's start: index.html ${milestone('response')}, ` +
                `DOM interactive ${milestone('interactive')}, xterm.mjs ${milestone('xterm')}, ` +
                `calcomb.wasm ${milestone('wasm')} (compiled ${milestone('compiled')}), terminal open ${milestone('opened')}, ` +
                `load event ${milestone('loaded')}, menu ${milestone('menu')}`);
    if (marks) {
      console.log(`  marks in the page (medians, ms): ${kMarks.map(([, name]) => `${name} ${milestone(`mark ${name}`)}`).join(', ')}`);
    }
  }
} finally {
  server.close();
  rmSync(watched, { recursive: true, force: true });
}
