// The calculator in a terminal on the page: xterm.js in front, the calcomb
// WebAssembly module behind, the line discipline and WASI calls between.
import { Terminal } from './xterm.mjs';
import { isEngineTrap, ProcessExit, reportEngineTrap, unfinishedCallSite } from './engine.mjs';
import { BrowserWasi, kNormal } from './browser_wasi.mjs';
import { LineDiscipline } from './line_discipline.mjs';

const terminal = new Terminal({
  cols: 100,
  rows: 32,
  scrollback: 10000,
  cursorBlink: true,
  fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
  fontSize: 15,
});
terminal.open(document.getElementById('terminal'));

// For scripted checks: the terminal, and the run's exit code (null while it
// runs).
const calcomb = { terminal, exitCode: null };
window.calcomb = calcomb;

const status = document.getElementById('status');
const again = document.getElementById('again');
// Started by the page itself, ahead of this script's imports.
const compiled = window.calcombModule;

let typeInto = () => {};
terminal.onData((data) => typeInto(data));

function endOfRun(code, interrupted) {
  calcomb.exitCode = code;
  status.textContent = interrupted
    ? `Interrupted (exit code ${code}). Press Enter or the button for a new run.`
    : `The run ended with exit code ${code}. Press Enter or the button for a new run.`;
  again.hidden = false;
  typeInto = (data) => {
    if (data.includes('\r')) startRun();
  };
}

async function startRun() {
  again.hidden = true;
  calcomb.exitCode = null;
  terminal.reset();
  status.textContent = 'Running. Ctrl-D at an empty line ends the input, Ctrl-C the run.';
  let interrupted = false;
  const discipline = new LineDiscipline(
    (text) => terminal.write(text),
    () => {
      interrupted = true;
    },
  );
  typeInto = (data) => discipline.type(data);
  const wasi = new BrowserWasi(discipline, (bytes) => terminal.write(bytes));
  const module = await compiled;
  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: wasi.imports(),
    calcomb: { call_site: unfinishedCallSite },
  });
  wasi.attach(instance);
  const stackTop = instance.exports.__stack_pointer.value;
  let code;
  try {
    code = await wasi.run(() => interrupted);
  } catch (error) {
    if (error instanceof ProcessExit) {
      code = error.code;
    } else if (isEngineTrap(error)) {
      wasi.state = kNormal;  // the trap ended any unwinding
      code = reportEngineTrap(module, instance, error, stackTop);
    } else {
      throw error;
    }
  }
  // An interrupt ends the run as a terminal's Ctrl-C ends a process: 130.
  endOfRun(code === null ? 130 : code & 0xff, code === null);
  terminal.focus();
}

again.addEventListener('click', () => startRun());
terminal.focus();
startRun().catch((error) => {
  status.textContent = `calcomb could not start: ${error.message}`;
});
