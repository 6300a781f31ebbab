// The calculator on the page: the terminal (terminal_view.mjs) in front of
// the calcomb WebAssembly module (browser_wasi.mjs), the line discipline
// between; here, the life of each run of the visit. A new run begins below
// the last, after a separator line of the page's own, so that the screen,
// the transcript and what is kept of it hold every run.
import { unfinishedCallSite } from './engine.mjs';
import { BrowserWasi } from './browser_wasi.mjs';
import { isFramed, keepSessions } from './keeping.mjs';
import { LineDiscipline } from './line_discipline.mjs';
import { endOfRunSentence, kRunning } from './run_outcome.mjs';
import { keysOfFragment, linesToType } from './session_link.mjs';
import { SessionText } from './session_text.mjs';
import { openTerminal } from './terminal_view.mjs';
import { loadVisit, saveVisit } from './visit_store.mjs';

const status = document.getElementById('status');
const again = document.getElementById('again');
const stop = document.getElementById('stop');
const notice = document.getElementById('notice');
// On a narrow screen the transcript is shown, as the reading view, above a
// terminal of one row, where the input is typed (page.css).
const narrow = matchMedia('(max-width: 40rem)');
const box = document.getElementById('terminal');
let terminal = null;
// The reading view follows what is written as the terminal would: while
// the input has the focus, the input's row stays in sight, under the last
// line.
const text = new SessionText(document.getElementById('transcript'), document.getElementById('announcer'),
                             () => narrow.matches, () => {
                               if (narrow.matches && document.activeElement === terminal?.textarea) {
                                 box.scrollIntoView({ block: 'nearest' });
                               }
                             });
let discipline = null;  // the current run's
let running = false;
// Each ended run's keys, those of an earlier load of this tab first.
const endedKeys = [];
// The keys of every run of the visit, the current one's last: a run that a
// reload cut short ends with a Ctrl-C, which is where it stopped.
const runKeys = ({ cut = false } = {}) =>
  (running ? [...endedKeys, discipline.handedKeys() + (cut ? '\x03' : '')] : endedKeys.slice());
const copySelection = keepSessions({ transcriptText: () => text.text(), runKeys, notice });
terminal = openTerminal(box, { copySelection });

// For scripted checks: the terminal, the run's exit code (null while it
// runs), the terminal's line where the current run began, and the exit
// codes of the runs of this load that have ended, in order (a run the stop
// button ended among them, though a new run follows it at once).
const calcomb = { terminal, exitCode: null, runLine: 0, exitCodes: [] };
window.calcomb = calcomb;

// Started by the page itself, ahead of this script's imports.
const compiled = window.calcombModule;

// Everything written to the screen goes to the session's text as well.
const show = {
  output(bytes) {
    terminal.write(bytes);
    text.output(bytes);
  },
  echo(characters) {
    terminal.write(characters);
    text.echo(characters);
  },
  page(characters) {
    terminal.write(characters);
    text.page(characters);
  },
};

// The run's state on the status line, and told to screen readers after the
// output that came before it.
function setStatus(message) {
  status.textContent = message;
  text.queueMessage(message);
}

// The focus goes to the terminal only where it would not be taken from
// another page: a page in a frame waits for a click or a Tab into it.
function focusTerminal() {
  if (!isFramed() || document.hasFocus()) terminal.focus();
}

// The visit so far: the runs of an earlier load of this tab, and the runs
// a link asks to type.
let runs = 0;
const kept = loadVisit();
if (kept) {
  runs = kept.runs;
  endedKeys.push(...kept.keys);
  show.page(kept.text);
}
// A link's runs, still to type: each in a run of its own, one line each
// time the program waits for one, and the next run started as the Enter
// after a run's end starts it.
const linked = [];
const asked = keysOfFragment(location.hash);
if (asked) {
  history.replaceState(null, '', location.pathname + location.search);
  if (asked.runs !== undefined) {
    linked.push(...asked.runs);
  } else {
    notice.textContent = asked.tooLong
      ? `Il collegamento è troppo lungo (${asked.length} caratteri, al massimo 8000): le sue righe non sono state scritte.`
      : 'Il collegamento è rovinato: le sue righe non sono state scritte.';
  }
}

let typeInto = () => {};
terminal.onData((data) => typeInto(data));
let stopping = false;  // the stop button was pressed: a new run follows

function endOfRun(code, interrupted) {
  calcomb.exitCode = code;
  calcomb.exitCodes.push(code);
  stop.hidden = true;
  endedKeys.push(discipline.handedKeys());
  running = false;
  saveVisit(text.text(), runs, runKeys());
  if (stopping || linked.length > 0) {
    stopping = false;
    startRun(endOfRunSentence(code, interrupted, { next: false }));
    return;
  }
  setStatus(endOfRunSentence(code, interrupted));
  again.hidden = false;
  typeInto = (data) => {
    if (data.includes('\r')) startRun();
  };
}

// A new run, below the earlier ones; before, what the status says first of
// the run that ended (by the stop button, or in a link's runs).
async function startRun(before = '') {
  again.hidden = true;
  calcomb.exitCode = null;
  ++runs;
  if (runs > 1) {
    show.page(`${text.atLineStart() ? '' : '\r\n'}----- esecuzione ${runs} -----\r\n`);
  }
  terminal.write('', () => {
    const buffer = terminal.buffer.active;
    calcomb.runLine = buffer.baseY + buffer.cursorY;
  });
  const restored = runs > 1 && kept && runs === kept.runs + 1
    ? `Ripresa da questa scheda la trascrizione di ${kept.runs === 1 ? 'un\'esecuzione precedente' : `${kept.runs} esecuzioni precedenti`}, sopra. `
    : '';
  setStatus(`${before ? `${before} ` : ''}${restored}${kRunning}`);
  stop.hidden = false;
  let interrupted = false;
  const run = new LineDiscipline(show.echo, () => {
    interrupted = true;
  });
  discipline = run;
  running = true;
  typeInto = (data) => run.type(data);
  const lines = linked.length > 0 ? linesToType(linked.shift()) : null;
  const wasi = new BrowserWasi(run, show.output, () => {
    text.announceOutput();
    // A link's lines, each typed once the program waits for it, so that
    // the screen ends as it did where the link was made.
    if (lines?.length > 0) run.type(lines.shift().replace(/\n/g, '\r'));
  });
  const module = await compiled;
  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: wasi.imports(),
    calcomb: { call_site: unfinishedCallSite },
  });
  wasi.attach(instance);
  const code = await wasi.run(module, () => interrupted);
  text.announceOutput();
  // An interrupt ends the run as a terminal's Ctrl-C ends a process: 130.
  endOfRun(code === null ? 130 : code & 0xff, code === null);
  focusTerminal();
}

again.addEventListener('click', () => startRun());
// The stop button: the run ends as by Ctrl-C, and a new one starts.
stop.addEventListener('click', () => {
  if (calcomb.exitCode !== null || discipline === null) return;
  stopping = true;
  discipline.type('\x03');
});

// What a reload of this tab shows again; printing prints the transcript,
// all of it drawn first.
window.addEventListener('pagehide', () => saveVisit(text.text(), runs, runKeys({ cut: true })));
window.addEventListener('beforeprint', () => text.drawAll());

text.startAnnouncingOnceHeard();
focusTerminal();
startRun().catch((error) => {
  setStatus(`Impossibile avviare calcomb: ${error.message}`);
});

// The worker keeps the page's files for use with no network; registered
// once the page has loaded, so that its fetches wait for the page's own.
if ('serviceWorker' in navigator) {
  const register = () => navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {});
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
