// A long session pasted into the page at once: the time from the paste to
// the frame that shows the run's end, in each browser engine (Chromium,
// Firefox, WebKit) on the page served from 127.0.0.1. The session is
// bench/make_session.sh's (fixed seed), 1,000 calculations by default: every
// line is echoed, handed to the program and answered, and the terminal and
// everything the page does with the output keep up with it. Each load is a
// fresh tab; the best and the median of the loads are printed. Two
// directories, comma-separated, are two builds measured in turns.
//   node bench/web_paste.mjs [--engines=chromium,firefox,webkit] [WEB_DIRECTORY[,OTHER]] [CALCULATIONS] [LOADS]
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

import { kEngines } from '../tests/web/engines.mjs';
import { serve } from '../tests/web/support.mjs';
import { measureLoads, median } from './web_runs.mjs';

const options = process.argv.slice(2).filter((argument) => argument.startsWith('--'));
const [webDirectory = 'build-wasm/web', calculations = 1000, loads = 7] =
  process.argv.slice(2).filter((argument) => !argument.startsWith('--'));
const engineOption = options.find((option) => option.startsWith('--engines='));
const engines = engineOption ? engineOption.slice('--engines='.length).split(',') : kEngines;

const session = execFileSync(fileURLToPath(new URL('make_session.sh', import.meta.url)), [String(calculations)],
                             { encoding: 'latin1' });
// Pastes the session once the menu is on the screen, then waits for the
// exit code and for the frame after the terminal has taken in every write;
// resolves to the milliseconds from the paste to that frame, or what went
// wrong.
const kPasteScript = `
  const [text, done] = arguments;
  const { terminal } = window.calcomb;
  const started = performance.now();
  terminal.paste(text);
  (function look() {
    if (window.calcomb.exitCode === null) {
      setTimeout(look, 5);
      return;
    }
    const { exitCode } = window.calcomb;
    terminal.write('', () => requestAnimationFrame(() => {
      done(exitCode === 0 ? performance.now() - started : 'exit code ' + exitCode);
    }));
  })();`;

async function menuShown(engine) {
  const deadline = Date.now() + 30000;
  const script = `return window.calcomb?.terminal.buffer.active.getLine(5)?.translateToString(true) ===
                  'Scrivere il numero scelto poi premere return';`;
  while (!(await engine.run(script))) {
    if (Date.now() > deadline) throw new Error(`no menu in ${engine.name}`);
    await sleep(20);
  }
}

async function pasteTime(engine) {
  await menuShown(engine);
  const time = await engine.runAsync(kPasteScript, session);
  if (typeof time !== 'number') throw new Error(`${engine.name}: ${time}`);
  return time;
}

// Two builds of the page may be named, DIRECTORY,OTHER_DIRECTORY: their
// loads then take turns.
const directories = webDirectory.split(',');
const servers = await Promise.all(directories.map((directory) => serve(directory)));
try {
  for (const name of engines) {
    const results = (await measureLoads([name], servers.map((server) => server.url), loads, pasteTime)).get(name);
    for (const [at, times] of results.entries()) {
      const sorted = [...times].sort((a, b) => a - b);
      const which = directories.length > 1 ? ` (${directories[at]})` : '';
      console.log(`${name}${which}: ${calculations} calculations pasted, to the run's end on the screen: ` +
                  `best ${sorted[0].toFixed(0)} ms, median ${median(times).toFixed(0)} ms ` +
                  `(${loads} loads: ${times.map((time) => time.toFixed(0)).join(', ')})`);
    }
  }
} finally {
  for (const server of servers) server.close();
}
