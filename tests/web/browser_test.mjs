// The page in Chromium, Firefox and WebKit, typed into key by key, against
// the native program typed into the same way on a terminal: the screen must
// be what the terminal shows, echo and error reports included, and the exit
// code the same; so must the transcript that the page saves and copies, byte
// for byte, its lines ended by CR LF. From the terminal, Tab and Shift-Tab
// reach each button and come back, the focus visible at each stop. A report's address must have the same digits in every
// engine and under Node (the Node launcher beside the page's directory,
// WEB_DIRECTORY/../calcomb.mjs, fed the same lines).
//   node tests/web/browser_test.mjs [--engines=chromium,firefox,webkit] NATIVE_PROGRAM WEB_DIRECTORY [SCREENSHOT]
// SCREENSHOT (a .png path) gets the engine's name before its extension.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { kEngines, launchEngine } from './engines.mjs';
import { describe, kScreenLinesScript, nativeOnTerminal, reportLines, screenReaching, serve, stepLines,
         withoutAddresses } from './support.mjs';

const options = process.argv.slice(2).filter((argument) => argument.startsWith('--'));
const [nativeProgram, webDirectory, screenshot] = process.argv.slice(2).filter((argument) => !argument.startsWith('--'));
const engineOption = options.find((option) => option.startsWith('--engines='));
const engines = engineOption ? engineOption.slice('--engines='.length).split(',') : kEngines;
if (!nativeProgram || !webDirectory || engines.some((engine) => !kEngines.includes(engine))) {
  console.error(`usage: browser_test.mjs [--engines=${kEngines.join(',')}] NATIVE_PROGRAM WEB_DIRECTORY [SCREENSHOT]`);
  process.exit(2);
}
const nodeLauncher = join(dirname(webDirectory), 'calcomb.mjs');

// Each step is one line typed at a prompt: its keys, where '\b' stands for
// Backspace, then Enter; or, with paste, lines pasted at once; or Ctrl-D at
// an empty line (the end of input); or Ctrl-C, which interrupts the run.
const kSessions = [
  { name: 'walk-through', steps: [{ keys: '4' }, { keys: '5 3' }, { keys: '5' }] },
  { name: 'overflow, error 205', steps: [{ keys: '3' }, { keys: '171' }] },
  { name: 'not a number, error 106', steps: [{ keys: '1' }, { keys: '5 x' }] },
  { name: 'Backspace edits', steps: [{ keys: '44\b' }, { keys: '12\b0 3x\b' }, { keys: '0' }, { keys: '7\b\b2' },
                                      { keys: '2 1\b10' }, { keys: 'x\b5' }] },
  { name: 'pasted lines', steps: [{ paste: '1\n5 2\n0\n4\n52 5\n5\n' }] },
  { name: 'Ctrl-D at the exit prompt', steps: [{ keys: '2' }, { keys: '3 4' }, { control: 'd' }] },
  { name: 'Ctrl-C at a prompt', steps: [{ keys: '3' }, { control: 'c' }] },
];

// The module under Node fed a session's lines at once.
async function nodeReport(session) {
  const child = spawn(process.execPath, [nodeLauncher], { stdio: ['pipe', 'pipe', 'inherit'] });
  let output = '';
  child.stdout.setEncoding('latin1');
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  child.stdin.end(session.steps.flatMap((step) => stepLines(step).map((line) => `${line}\n`)).join(''));
  await exited;
  return reportLines(output.split('\r\n'));
}

// Polls script in the page until it returns true; false after a long wait.
async function pageReaches(engine, script) {
  const deadline = Date.now() + 30000;
  while (!(await engine.run(script))) {
    if (Date.now() > deadline) return false;
    await sleep(10);
  }
  return true;
}

// Each session is a visit of its own: the tab's storage of the earlier
// runs is emptied as the page is left, after the page has kept them there.
async function forgetVisit(engine) {
  await engine.run('if (window.calcomb) addEventListener("pagehide", () => sessionStorage.clear())');
}

// A session typed into the page: its screen with the report's digits as they
// are, and the exit code (null when the run did not end). atMenu, if given,
// is called once the program waits for its first line.
async function pageScreen(engine, url, session, expected, atMenu = async () => {}) {
  await forgetVisit(engine);
  await engine.goto(url);
  if (!(await pageReaches(engine, 'return window.calcomb !== undefined'))) throw new Error('the page did not start');
  let shown = 0;  // the expected lines before the next step's echo
  for (const step of session.steps) {
    // Type only once the program shows what it shows before this read.
    const lines = stepLines(step);
    const marker = step.control === 'c' ? '^C' : lines[0];
    const echoAt = marker === undefined ? expected.lines.length : expected.lines.indexOf(marker, shown);
    await screenReaching(() => engine.run(kScreenLinesScript), expected.lines.slice(0, echoAt === -1 ? shown : echoAt),
                         30000);
    if (shown === 0) await atMenu();
    if (step.control !== undefined) {
      await engine.keys([{ control: step.control }]);
    } else if (step.paste !== undefined) {
      await engine.run('window.calcomb.terminal.paste(arguments[0])', step.paste);
    } else {
      await engine.keys([...[...step.keys].map((key) => (key === '\b' ? 'Backspace' : key)), 'Enter']);
    }
    shown = echoAt + lines.length;
  }
  await pageReaches(engine, 'return window.calcomb.exitCode !== null');
  // The run has written everything; the terminal calls back once it has
  // taken in all that was written before.
  await engine.runAsync('window.calcomb.terminal.write("", arguments[0])');
  return { lines: await engine.run(kScreenLinesScript), exitCode: await engine.run('return window.calcomb.exitCode') };
}

// The transcript as the page's save button gives it: the file's name and
// its bytes (as a Latin-1 string), and the text the copy button copies.
// Neither is left to the browser: the link is not followed, the clipboard
// not written.
const kSavedScript = `
  const done = arguments[0];
  const click = HTMLAnchorElement.prototype.click;
  const write = navigator.clipboard?.writeText;
  HTMLAnchorElement.prototype.click = function () {
    HTMLAnchorElement.prototype.click = click;
    const name = this.download;
    fetch(this.href).then((response) => response.arrayBuffer()).then((buffer) => {
      let bytes = '';
      for (const byte of new Uint8Array(buffer)) bytes += String.fromCharCode(byte);
      const copied = new Promise((resolve) => {
        Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (text) => resolve(text) } });
      });
      document.getElementById('copy').click();
      copied.then((text) => {
        delete navigator.clipboard;
        done({ name, bytes, copied: text });
      });
    });
  };
  document.getElementById('save').click();`;

// The transcript saved at the end of a session: the native program's screen,
// row by row, each row the cursor has left ended by CR LF, report addresses
// masked.
async function checkSaved(engine, session, expected) {
  const saved = await engine.runAsync(kSavedScript);
  const bytes = withoutAddresses([saved.bytes])[0];
  const wanted = Buffer.from(expected.text, 'utf8').toString('latin1');
  const same = saved.name === 'calcomb-sessione.txt' && bytes === wanted &&
               withoutAddresses([saved.copied])[0] === Buffer.from(bytes, 'latin1').toString('utf8');
  console.log(`${same ? 'ok  ' : 'FAIL'} ${engine.name}: ${session.name}: ${saved.name} of ${saved.bytes.length} bytes, ` +
              'the screen line by line with CR LF, and the same text copied');
  if (!same) {
    console.log(`wanted:\n${JSON.stringify(wanted)}\nsaved:\n${JSON.stringify(bytes)}\ncopied:\n${JSON.stringify(saved.copied)}`);
  }
  return same ? 0 : 1;
}

// Where the focus is, and whether it shows: the focused element's outline,
// or the terminal box's when the terminal's text area has the focus.
const kFocusScript = `
  const element = document.activeElement;
  const shown = element === window.calcomb.terminal.textarea ? document.getElementById('terminal') : element;
  const style = getComputedStyle(shown);
  return { id: shown.id || shown.tagName, visible: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };`;

// From the terminal, Tab goes to each button in turn and Shift-Tab comes
// back to the terminal, the focus visible at each stop.
async function checkKeyboard(engine) {
  const stops = [];
  const record = async () => stops.push(await engine.run(kFocusScript));
  await record();
  for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await engine.keys([key]);
    await record();
  }
  const wanted = ['terminal', 'again', 'copy', 'save', 'link', 'save', 'copy', 'again', 'terminal'];
  const ok = stops.map((stop) => stop.id).join(' ') === wanted.join(' ') && stops.every((stop) => stop.visible);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: Tab and Shift-Tab from the terminal to each button and back, ` +
              `the focus visible: ${stops.map((stop) => `${stop.id}${stop.visible ? '' : ' (not visible)'}`).join(', ')}`);
  return ok ? 0 : 1;
}

// axe-core's rules over the whole page: each violation by its rule, its
// impact and the elements it names; none is wanted.
const kAxeSource = readFileSync(new URL('../../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
const kAxeScript = `
  const done = arguments[0];
  axe.run(document, { resultTypes: ['violations'] }).then(
    (results) => done(results.violations.map((violation) => violation.id + ' (' + violation.impact + '): ' +
                                                             violation.nodes.map((node) => node.target.join(' ')).join(', '))),
    (error) => done(['axe-core failed: ' + error]));`;

async function checkAxe(engine, when) {
  if (await engine.run('return typeof axe') === 'undefined') await engine.run(`${kAxeSource}\nreturn true;`);
  const violations = await engine.runAsync(kAxeScript);
  const ok = violations.length === 0;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: axe-core ${when}: ${ok ? 'no violations' : violations.join('; ')}`);
  return ok ? 0 : 1;
}

// Everything the page loaded that did not come from the test's server.
const kForeignScript = `
  return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
    .map((entry) => entry.name).filter((name) => !name.startsWith(arguments[0]));`;

// Runs every session in one engine; returns the number of failures and the
// report lines of each session.
async function runEngine(name, server, expectations) {
  let failures = 0;
  const reports = new Map();
  const started = Date.now();
  const engine = await launchEngine(name, { width: 1000, height: 780 });
  try {
    const foreign = new Set();
    for (const session of kSessions) {
      const expected = expectations.get(session);
      let got;
      try {
        const atMenu = async () => {
          if (session.name === 'walk-through') failures += await checkAxe(engine, 'at the menu');
        };
        got = await pageScreen(engine, server.url, session, expected, atMenu);
      } catch (error) {
        got = { lines: [`(${error.message})`], exitCode: null };
      }
      for (const url of await engine.run(kForeignScript, server.url)) foreign.add(url);
      reports.set(session, reportLines(got.lines));
      const lines = withoutAddresses(got.lines);
      const same = got.exitCode === expected.exitCode && lines.join('\n') === expected.lines.join('\n');
      console.log(`${same ? 'ok  ' : 'FAIL'} ${name}: ${session.name}: exit code ${got.exitCode}, ${lines.length} lines`);
      if (!same) {
        ++failures;
        console.log(`native on a terminal (exit code ${expected.exitCode}):\n${describe(expected.lines)}`);
        console.log(`page in ${name} (exit code ${got.exitCode}):\n${describe(lines)}`);
      }
      if (session.name === 'walk-through' && screenshot) {
        const path = screenshot.replace(/(\.png)?$/, `-${name}.png`);
        // The screen as painted: WebKit's picture is of the last frame drawn.
        await engine.runAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))');
        await engine.screenshot(path);
        console.log(`screenshot of the finished session: ${path}`);
      }
      // After the picture, which shows the page as a session leaves it.
      if (got.exitCode !== null) {
        failures += await checkSaved(engine, session, expected);
        if (session.name === 'walk-through') {
          failures += await checkKeyboard(engine);
          failures += await checkAxe(engine, 'at the end of the run');
        }
      }
    }
    if (foreign.size > 0) {
      ++failures;
      console.log(`FAIL ${name}: the page loaded from other sites: ${[...foreign].join(' ')}`);
    }
    if (engine.errors().length > 0) {
      ++failures;
      console.log(`FAIL ${name}: errors in the page: ${engine.errors().join('; ')}`);
    }
  } finally {
    await engine.close();
  }
  console.log(`${name}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return { failures, reports };
}

let failures = 0;
const expectations = new Map();
for (const session of kSessions) expectations.set(session, await nativeOnTerminal(nativeProgram, session));
const server = await serve(webDirectory);
const reportsBy = new Map();  // engine (or Node) -> session -> its report lines
try {
  for (const name of engines) {
    try {
      const result = await runEngine(name, server, expectations);
      failures += result.failures;
      reportsBy.set(name, result.reports);
    } catch (error) {
      ++failures;
      console.log(`FAIL ${name}: ${error.stack}`);
    }
  }
} finally {
  server.close();
}

// The report's digits: the same in every engine and under Node, for every
// session that ends with a report on the native program's screen.
const withReports = kSessions.filter((session) => expectations.get(session).report.length > 0);
for (const session of withReports) {
  const node = await nodeReport(session);
  const differing = [...reportsBy].filter(([, reports]) => reports.get(session).join('\n') !== node.join('\n'));
  const same = node.length === 2 && differing.length === 0;
  console.log(`${same ? 'ok  ' : 'FAIL'} the same report digits under Node and in ${[...reportsBy.keys()].join(', ')}: ` +
              `${session.name}: ${node[0] ?? 'no report under Node'}`);
  if (!same) {
    ++failures;
    for (const [name, reports] of differing) console.log(`  ${name}: ${reports.get(session).join(' / ') || 'no report'}`);
  }
}
process.exit(failures === 0 ? 0 : 1);
