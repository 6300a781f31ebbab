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
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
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
  // As the context menu's Paste (or the paste key) pastes: a paste event on
  // the terminal's text area, its text on the event's clipboard.
  { name: 'pasted by the context menu', steps: [{ keys: '3' }, { paste: '5\n0\n2\n3 4\n5\n', by: 'event' }] },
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

// A paste event, as a browser fires it for the context menu's Paste: the
// clipboard's text on the event (an object with getData, which every engine
// lets a script make; a DataTransfer given to a ClipboardEvent is not).
const kPasteEventScript = `
  const text = arguments[0];
  const event = new Event('paste', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'clipboardData', {
    value: { types: ['text/plain'], getData: (type) => (type === 'text/plain' ? text : '') } });
  window.calcomb.terminal.textarea.dispatchEvent(event);`;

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
  return typeSession(engine, session, expected, atMenu);
}

// A session typed into the run the page has begun, as pageScreen types it.
async function typeSession(engine, session, expected, atMenu = async () => {}) {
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
    } else if (step.paste !== undefined && step.by === 'event') {
      await engine.run(kPasteEventScript, step.paste);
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
  return checkSavedText(engine, session.name, expected.text);
}

// The transcript saved and copied: text (report addresses masked), as UTF-8.
async function savedTranscript(engine) {
  const saved = await engine.runAsync(kSavedScript);
  return { ...saved, text: Buffer.from(withoutAddresses([saved.bytes])[0], 'latin1').toString('utf8') };
}

async function checkSavedText(engine, name, text) {
  const saved = await engine.runAsync(kSavedScript);
  const bytes = withoutAddresses([saved.bytes])[0];
  const wanted = Buffer.from(text, 'utf8').toString('latin1');
  const same = saved.name === 'calcomb-sessione.txt' && bytes === wanted &&
               withoutAddresses([saved.copied])[0] === Buffer.from(bytes, 'latin1').toString('utf8');
  console.log(`${same ? 'ok  ' : 'FAIL'} ${engine.name}: ${name}: ${saved.name} of ${saved.bytes.length} bytes, ` +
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

// What the status line says at a run's end, by exit code: what happened,
// in plain words.
const kStatusWords = new Map([
  [0, /^Esecuzione terminata con codice di uscita 0: .*finito normalmente.*Premere Invio/],
  [106, /^Esecuzione terminata con codice di uscita 106: .*non era un numero intero.*separati da uno spazio/],
  [205, /^Esecuzione terminata con codice di uscita 205: .*troppo grande.*Permutazioni fino a N = 170/],
  [130, /^Interrotto \(codice di uscita 130\).*Premere Invio/],
]);

async function checkStatus(engine, name, code) {
  const status = await engine.run('return document.getElementById("status").textContent');
  const ok = kStatusWords.get(code)?.test(status) ?? true;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: ${name}: the status says what happened: ${status}`);
  return ok ? 0 : 1;
}

// The separator the page writes above each run after the first.
const separator = (run) => `----- esecuzione ${run} -----\r\n`;
const sessionNamed = (name) => kSessions.find((session) => session.name === name);

// Polls until the page starts run number `run` (its separator on the
// screen, its menu below it).
function newRunShown(engine, expected) {
  return screenReaching(() => engine.run(kScreenLinesScript), expected.lines.slice(0, 6), 30000);
}

// A run that ends in error 106, Enter, and a walk-through after it: both
// runs on the screen and in the saved file, in order, the second below a
// separator. Then a reload of the tab: the two runs still there, said so,
// and a third run below them.
async function checkErrorThenNewRun(engine, url, expectations) {
  let failures = 0;
  const error = sessionNamed('not a number, error 106');
  const walk = sessionNamed('walk-through');
  const first = await pageScreen(engine, url, error, expectations.get(error));
  await engine.keys(['Enter']);
  await pageReaches(engine, 'return window.calcomb.runLine > 0');
  const menu = await newRunShown(engine, expectations.get(walk));
  const second = await typeSession(engine, walk, expectations.get(walk));
  const both = expectations.get(error).text + separator(2) + expectations.get(walk).text;
  const screens = first.exitCode === 106 && second.exitCode === 0 &&
                  withoutAddresses(second.lines).join('\n') === expectations.get(walk).lines.join('\n');
  console.log(`${screens ? 'ok  ' : 'FAIL'} ${engine.name}: error 106, Enter, a new run below it ` +
              `(${menu.length} lines of its menu shown), exit codes ${first.exitCode} and ${second.exitCode}`);
  if (!screens) ++failures;
  failures += await checkSavedText(engine, 'error 106 and the run after it', both);
  await engine.run(kKeepClipboardScript);
  await engine.run('document.getElementById("link").click()');
  await pageReaches(engine, 'return window.copiedText !== null');
  const link = await engine.run('return window.copiedText');
  await engine.goto(url);
  await pageReaches(engine, 'return window.calcomb?.runLine > 0');
  await newRunShown(engine, expectations.get(walk));
  const status = await engine.run('return document.getElementById("status").textContent');
  const saved = await savedTranscript(engine);
  const kept = /Ripresa .*2 esecuzioni precedenti/.test(status) && saved.text.startsWith(both + separator(3)) &&
               saved.text.endsWith(`${expectations.get(walk).lines.slice(0, 6).join('\r\n')}\r\n`);
  console.log(`${kept ? 'ok  ' : 'FAIL'} ${engine.name}: reloaded, the two runs kept above a third, and said: ${status}`);
  if (!kept) {
    ++failures;
    console.log(`saved:\n${JSON.stringify(saved.text)}`);
  }
  // Printed: every line of the three runs, in order, and nothing of the
  // buttons or the help; among them the program's longest line, which
  // must fit the paper's width whole.
  const lastLine = async (wanted) => {
    for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(10)) {
      if ((await engine.run(kScreenLinesScript)).at(-1) === wanted) return;
    }
  };
  await engine.keys(['2', 'Enter']);
  await lastLine('separati da uno spazio e poi premere return');
  await engine.keys([...'-32768 -32768', 'Enter']);
  await lastLine('Premi 5 per uscire dal programma');
  const printed = await savedTranscript(engine);
  const longest = 'le disposizioni con ripetizione di -32768 elementi di classe -32768 sono:  1.000000000000000E+000';
  if (!printed.text.includes(longest)) {
    ++failures;
    console.log(`FAIL ${engine.name}: the longest line not on the screen to print:\n${JSON.stringify(printed.text)}`);
  }
  failures += await checkPrint(engine, printed.text);
  // The link made after the two runs, in a new tab: both typed again, each
  // in its run, the second started as Enter started it.
  await engine.newTab();
  await engine.goto(link);
  await pageReaches(engine, 'return window.calcomb?.exitCodes.length === 2');
  const again = await savedTranscript(engine);
  const codes = await engine.run('return window.calcomb.exitCodes');
  const same = codes.join() === '106,0' && again.text === both;
  console.log(`${same ? 'ok  ' : 'FAIL'} ${engine.name}: a link to the two runs, opened in a new tab, types both ` +
              `again (exit codes ${codes.join(', ')}), the same transcript`);
  if (!same) {
    ++failures;
    console.log(`link ${link}\n${JSON.stringify(again.text)}`);
  }
  return failures;
}

// The printed page's text (pdftotext) holds every line of the transcript,
// in order, and none of the buttons' words.
async function checkPrint(engine, transcript) {
  const path = join(tmpdir(), `calcomb-print-${engine.name}-${process.pid}.pdf`);
  try {
    await engine.print(path);
  } catch (error) {
    console.log(`skip ${engine.name}: printing to PDF: the driver cannot (${error.message.split('\n')[0]})`);
    return 0;
  }
  // pdftotext gives a run of blanks as it places the words: blanks compared
  // as one.
  const words = (line) => line.replace(/\s+/g, ' ').trim();
  const printed = execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' }).split('\n').map(words);
  rmSync(path, { force: true });
  const lines = withoutAddresses(transcript.split('\r\n')).map(words).filter((line) => line !== '');
  let at = 0;
  const missing = [];
  for (const line of lines) {
    const found = printed.findIndex((text, i) => i >= at && withoutAddresses([text])[0] === line);
    if (found === -1) missing.push(line);
    else at = found + 1;
  }
  const extra = printed.filter((line) => /Salva la trascrizione|Copia la trascrizione|Tab esce dal terminale/.test(line));
  const ok = missing.length === 0 && extra.length === 0;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: printed, all ${lines.length} lines of the transcript in order, ` +
              'no buttons or help');
  if (!ok) console.log(`missing: ${JSON.stringify(missing)}\nextra: ${JSON.stringify(extra)}`);
  return ok ? 0 : 1;
}

// The clipboard of the page replaced by one that keeps what is written to
// it, in window.copiedText.
const kKeepClipboardScript = `
  window.copiedText = null;
  Object.defineProperty(navigator, 'clipboard', { configurable: true,
    value: { writeText: async (text) => { window.copiedText = text; } } });`;

// Ctrl-C over selected text copies it and leaves the run going; with no
// selection it interrupts the run.
async function checkCopyKey(engine, url, expectations) {
  const walk = expectations.get(sessionNamed('walk-through'));
  await forgetVisit(engine);
  await engine.goto(url);
  await pageReaches(engine, 'return window.calcomb !== undefined');
  await screenReaching(() => engine.run(kScreenLinesScript), walk.lines.slice(0, 6), 30000);
  await engine.run(kKeepClipboardScript);
  await engine.run('const t = window.calcomb.terminal; t.focus(); t.select(0, window.calcomb.runLine + 1, 16)');
  const selected = await engine.run('return window.calcomb.terminal.getSelection()');
  await engine.keys([{ control: 'c' }]);
  const copied = await pageReaches(engine, 'return window.copiedText !== null');
  const lines = await engine.run(kScreenLinesScript);
  const still = await engine.run('return window.calcomb.exitCode');
  const ok = selected === '1 - Disposizioni' && copied && await engine.run('return window.copiedText') === selected &&
             still === null && !lines.join('\n').includes('^C');
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: Ctrl-C over a selection copies "${selected}" and the run goes on ` +
              `(exit code ${still})`);
  await engine.run('window.calcomb.terminal.clearSelection()');
  await engine.keys([{ control: 'c' }]);
  const ended = await pageReaches(engine, 'return window.calcomb.exitCode === 130');
  const interrupted = ended && (await engine.run(kScreenLinesScript)).at(-1) === '^C';
  console.log(`${interrupted ? 'ok  ' : 'FAIL'} ${engine.name}: Ctrl-C with nothing selected interrupts the run (130)`);
  return (ok ? 0 : 1) + (interrupted ? 0 : 1) + await checkPasteKey(engine);
}

// Ctrl+V (Cmd+V) is left to the browser, whose paste it is: the terminal
// must not take the key as Ctrl-V and cancel it. The key event dispatched
// here is one a script may make; a browser's own paste from it cannot be
// asked of a headless engine.
async function checkPasteKey(engine) {
  const kept = await engine.run(`
    const textarea = window.calcomb.terminal.textarea;
    return [{ ctrlKey: true }, { metaKey: true }, { ctrlKey: true, shiftKey: true }].map((modifiers) => {
      const event = new KeyboardEvent('keydown', { key: 'v', code: 'KeyV', keyCode: 86, bubbles: true, cancelable: true,
                                                   ...modifiers });
      textarea.dispatchEvent(event);
      return !event.defaultPrevented;
    });`);
  const ok = kept.every(Boolean);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: Ctrl+V, Cmd+V and Ctrl+Shift+V left to the browser's paste: ` +
              `${kept.join(', ')}`);
  return ok ? 0 : 1;
}

// The stop button, shown while a run goes on: it ends the run as Ctrl-C
// does and starts a new one below it.
async function checkStop(engine, url, expectations) {
  const walk = expectations.get(sessionNamed('walk-through'));
  await forgetVisit(engine);
  await engine.goto(url);
  await pageReaches(engine, 'return window.calcomb !== undefined');
  await screenReaching(() => engine.run(kScreenLinesScript), walk.lines.slice(0, 6), 30000);
  await engine.keys(['4', 'Enter']);
  await screenReaching(() => engine.run(kScreenLinesScript), walk.lines.slice(0, 10), 30000);
  const shown = await engine.run('const b = document.getElementById("stop"); return !b.hidden && b.getBoundingClientRect().width > 0');
  await engine.run('document.getElementById("stop").click()');
  await pageReaches(engine, 'return window.calcomb.runLine > 0');
  const menu = await newRunShown(engine, walk);
  const status = await engine.run('return document.getElementById("status").textContent');
  const saved = await savedTranscript(engine);
  const wanted = `${walk.lines.slice(0, 10).join('\r\n')}\r\n^C\r\n${separator(2)}${walk.lines.slice(0, 6).join('\r\n')}\r\n`;
  const ok = shown && menu.join('\n') === walk.lines.slice(0, 6).join('\n') &&
             await engine.run('return window.calcomb.exitCode') === null &&
             (await engine.run('return window.calcomb.exitCodes')).join() === '130' &&
             /^Interrotto \(codice di uscita 130\).*In esecuzione/.test(status) && saved.text === wanted;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine.name}: the stop button, shown during a run, ends it (130) and starts ` +
              `another below it: ${status}`);
  if (!ok) console.log(`shown ${shown}; saved:\n${JSON.stringify(saved.text)}\nwanted:\n${JSON.stringify(wanted)}`);
  // A reload in the middle of the second run: the link made after it holds
  // the first run as the stop button ended it, the second as the reload cut
  // it (a Ctrl-C where it stopped), and the third, begun.
  await engine.keys(['3', 'Enter']);
  await screenReaching(() => engine.run(kScreenLinesScript), [...walk.lines.slice(0, 6), '3'], 30000);
  await engine.goto(url);
  await pageReaches(engine, 'return window.calcomb?.runLine > 0');
  await newRunShown(engine, walk);
  await engine.run(kKeepClipboardScript);
  await engine.run('document.getElementById("link").click()');
  await pageReaches(engine, 'return window.copiedText !== null');
  const link = await engine.run('return window.copiedText');
  const cut = link === `${url}#righe=4%0A%03&righe=3%0A%03&righe=`;
  console.log(`${cut ? 'ok  ' : 'FAIL'} ${engine.name}: after a reload in a run, the link holds the three runs: ${link}`);
  return (ok ? 0 : 1) + (cut ? 0 : 1);
}

// The link button's link, opened in a new tab, types the same lines: the
// screen and the transcript end as they did. A link over the limit is
// refused with a notice, and nothing is typed.
async function checkLink(engine, url, expectations) {
  let failures = 0;
  const walk = sessionNamed('Backspace edits');
  const expected = expectations.get(walk);
  await pageScreen(engine, url, walk, expected);
  await engine.run(kKeepClipboardScript);
  await engine.run('document.getElementById("link").click()');
  await pageReaches(engine, 'return window.copiedText !== null');
  const link = await engine.run('return window.copiedText');
  await engine.newTab();
  await engine.goto(link);
  await pageReaches(engine, 'return window.calcomb !== undefined && window.calcomb.exitCode !== null');
  await engine.runAsync('window.calcomb.terminal.write("", arguments[0])');
  const lines = withoutAddresses(await engine.run(kScreenLinesScript));
  const address = await engine.run('return location.href');
  const same = link.startsWith(`${url}#righe=`) && lines.join('\n') === expected.lines.join('\n') &&
               await engine.run('return window.calcomb.exitCode') === expected.exitCode && address === url;
  console.log(`${same ? 'ok  ' : 'FAIL'} ${engine.name}: a copied link (${link.length} characters) opened in a new tab ` +
              'ends with the same screen');
  if (!same) {
    ++failures;
    console.log(`link ${link}, address after ${address}\n${describe(lines)}`);
  }
  failures += await checkSavedText(engine, 'the link\'s session', expected.text);
  await engine.newTab();
  await engine.goto(`${url}#righe=${'1%0A'.repeat(3000)}`);
  await pageReaches(engine, 'return window.calcomb !== undefined');
  const menu = await screenReaching(() => engine.run(kScreenLinesScript), expected.lines.slice(0, 6), 30000);
  await sleep(200);  // a refused link types nothing, even later
  const notice = await engine.run('return document.getElementById("notice").textContent');
  const refused = /troppo lungo/.test(notice) && (await engine.run(kScreenLinesScript)).join('\n') === menu.join('\n');
  console.log(`${refused ? 'ok  ' : 'FAIL'} ${engine.name}: a link over the limit refused: ${notice}`);
  return failures + (refused ? 0 : 1);
}

// The page in frames of a host page: of another origin, it takes no focus
// as it loads (a Space pressed after stays the host's); of the same origin,
// sandboxed without allow-downloads, its save notice says that nothing was
// saved.
function hostPage(src, sandbox) {
  return `<!doctype html><html lang="it"><head><meta charset="utf-8"><title>Lezione</title></head><body>
<p><input id="host" aria-label="Appunti"></p>
<iframe id="frame" src="${src}" title="calcomb" width="900" height="500" allow="clipboard-write" sandbox="${sandbox}"></iframe>
<script>
  window.focusSeen = [];
  const frame = document.getElementById('frame');
  frame.addEventListener('load', () => {
    window.focusSeen.push(document.activeElement.tagName);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      window.focusSeen.push(document.activeElement.tagName);
      window.frameLoaded = true;
    }));
  });
</script></body></html>`;
}

async function checkFrames(engine, webRoot) {
  let failures = 0;
  const root = mkdtempSync(join(tmpdir(), 'calcomb-host-'));
  symlinkSync(resolve(webRoot), join(root, 'page'));
  const host = await serve(root);
  const other = await serve(root);
  try {
    writeFileSync(join(root, 'other.html'), hostPage(`${other.url}page/`, 'allow-scripts allow-same-origin allow-downloads'));
    writeFileSync(join(root, 'same.html'), hostPage('page/', 'allow-scripts allow-same-origin'));
    await engine.newTab();
    await engine.goto(`${host.url}other.html`);
    await pageReaches(engine, 'return window.frameLoaded === true');
    await engine.keys([' ']);
    const seen = await engine.run('return window.focusSeen.concat([document.activeElement.tagName])');
    // The frame's page did load, its script and module with it.
    const loaded = ['/page/page.mjs', '/page/calcomb.wasm'].every((path) =>
      other.answers().some((answer) => answer.path === path && answer.status === 200));
    const kept = loaded && seen.every((tag) => tag !== 'IFRAME');
    console.log(`${kept ? 'ok  ' : 'FAIL'} ${engine.name}: in a frame of another origin the page takes no focus ` +
                `as it loads, nor a Space after (host's focus: ${seen.join(', ')})`);
    if (!kept) ++failures;
    await engine.goto(`${host.url}same.html`);
    await pageReaches(engine, 'return window.frameLoaded === true');
    await pageReaches(engine, 'return document.getElementById("frame").contentWindow.calcomb?.terminal.buffer.active.length > 5');
    const notice = await engine.run(`
      const inside = document.getElementById('frame').contentDocument;
      inside.getElementById('save').click();
      return inside.getElementById('notice').textContent;`);
    const honest = /non le permette di scaricare/.test(notice) && !/salvata in/.test(notice);
    console.log(`${honest ? 'ok  ' : 'FAIL'} ${engine.name}: sandboxed without allow-downloads, the save notice: ${notice}`);
    if (!honest) ++failures;
  } finally {
    await host.close();
    await other.close();
    rmSync(root, { recursive: true, force: true });
  }
  return failures;
}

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
        failures += await checkStatus(engine, session.name, got.exitCode);
        failures += await checkSaved(engine, session, expected);
        if (session.name === 'walk-through') {
          failures += await checkKeyboard(engine);
          failures += await checkAxe(engine, 'at the end of the run');
        }
      }
    }
    // As a class uses the page: runs after an error, the copy key, the
    // stop button, a link, printing, frames.
    for (const check of [checkErrorThenNewRun, checkCopyKey, checkStop, checkLink]) {
      try {
        failures += await check(engine, server.url, expectations);
      } catch (error) {
        ++failures;
        console.log(`FAIL ${name}: ${check.name}: ${error.stack}`);
      }
    }
    try {
      failures += await checkFrames(engine, webDirectory);
    } catch (error) {
      ++failures;
      console.log(`FAIL ${name}: checkFrames: ${error.stack}`);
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
