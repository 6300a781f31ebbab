// The calculator in a terminal on the page: xterm.js in front, the calcomb
// WebAssembly module behind, the line discipline and WASI calls between.
import { Terminal } from './xterm.mjs';
import { FitAddon } from './addon-fit.mjs';
import { isEngineTrap, ProcessExit, reportEngineTrap, unfinishedCallSite } from './engine.mjs';
import { BrowserWasi, kNormal } from './browser_wasi.mjs';
import { LineDiscipline } from './line_discipline.mjs';
import { SessionText } from './session_text.mjs';

// xterm.js's own words, in the page's language: the name of its text area
// (where keys are typed), and what its screen reader mode would say of too
// much output.
Terminal.strings.promptLabel = 'Terminale di calcomb';
Terminal.strings.tooMuchOutput = 'Troppe righe da leggere: si rileggono nella trascrizione';

// A cursor that blinks, unless the system asks for less motion.
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
const terminal = new Terminal({
  scrollback: 10000,
  cursorBlink: !reducedMotion.matches,
  fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
  fontSize: 15,
});
const box = document.getElementById('terminal');
// As many columns and rows as the box holds, on every screen: followed on
// a window's resize and a phone's rotation; long lines wrap.
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(box);
fit.fit();
new ResizeObserver(() => fit.fit()).observe(box);
reducedMotion.addEventListener('change', () => {
  terminal.options.cursorBlink = !reducedMotion.matches;
});
// The text area is described by the page's help, which says how to use the
// terminal and how to leave it.
terminal.textarea.setAttribute('aria-describedby', 'help');
// Tab is not the program's: it leaves the terminal for the buttons, and
// Shift-Tab comes back, as between any two fields of a page (no keyboard
// trap). The terminal lets the browser have the key.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
// A tap brings up the on-screen keyboard: it comes with the focus of the
// terminal's text area.
box.addEventListener('click', () => terminal.focus());
// Some on-screen keyboards send Enter as an input event only, a line break
// or text that holds one, with no key event for the terminal to see. Kept
// out of the text area, where the end of a composition would take it in,
// and sent after any text a composition just ended with, which the terminal
// sends on a timer.
terminal.textarea.addEventListener('beforeinput', (event) => {
  let text = null;
  if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
    text = '\r';
  } else if (event.inputType === 'insertText' && /[\r\n]/.test(event.data ?? '')) {
    text = event.data.replace(/\r?\n/g, '\r');
  }
  if (text !== null) {
    event.preventDefault();
    setTimeout(() => terminal.input(text));
  }
});
// Enter pressed as a key in the same moment a composition ends: the
// terminal would send the line before it has read the composed text from
// its text area, and the text would be lost. Held back here (an ancestor's
// capture comes before the terminal's own handler) and sent after the
// composed text, on a later turn.
let compositionEnding = false;
terminal.textarea.addEventListener('compositionend', () => {
  compositionEnding = true;
  setTimeout(() => {
    compositionEnding = false;
  });
});
box.addEventListener('keydown', (event) => {
  if (!compositionEnding || event.key !== 'Enter') return;
  event.preventDefault();
  event.stopImmediatePropagation();
  setTimeout(() => terminal.input('\r'));
}, true);

// For scripted checks: the terminal, and the run's exit code (null while it
// runs).
const calcomb = { terminal, exitCode: null };
window.calcomb = calcomb;

const status = document.getElementById('status');
const again = document.getElementById('again');
const text = new SessionText(document.getElementById('transcript'), document.getElementById('announcer'));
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
};
// Started by the page itself, ahead of this script's imports.
const compiled = window.calcombModule;

// The run's state on the status line, and told to screen readers after the
// output that came before it.
function say(message) {
  status.textContent = message;
  text.tell(message);
}

let typeInto = () => {};
terminal.onData((data) => typeInto(data));

function endOfRun(code, interrupted) {
  calcomb.exitCode = code;
  say(interrupted
    ? `Interrotto (codice di uscita ${code}). Premere Invio o il pulsante per una nuova esecuzione.`
    : `Esecuzione terminata con codice di uscita ${code}. Premere Invio o il pulsante per una nuova esecuzione.`);
  again.hidden = false;
  typeInto = (data) => {
    if (data.includes('\r')) startRun();
  };
}

async function startRun() {
  again.hidden = true;
  calcomb.exitCode = null;
  terminal.reset();
  say('In esecuzione. Ctrl-D su una riga vuota chiude l\'input, Ctrl-C interrompe l\'esecuzione.');
  text.start();
  let interrupted = false;
  const discipline = new LineDiscipline(show.echo, () => {
    interrupted = true;
  });
  typeInto = (data) => discipline.type(data);
  const wasi = new BrowserWasi(discipline, show.output, () => text.announce());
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
  text.announce();
  // An interrupt ends the run as a terminal's Ctrl-C ends a process: 130.
  endOfRun(code === null ? 130 : code & 0xff, code === null);
  terminal.focus();
}

again.addEventListener('click', () => startRun());

// The transcript copied, or saved as a text file, byte for byte the lines
// of the screen.
const notice = document.getElementById('notice');
document.getElementById('copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(text.text());
    notice.textContent = 'Trascrizione copiata.';
  } catch {
    notice.textContent = 'Il browser non ha permesso di copiare: la trascrizione si può salvare.';
  }
});
document.getElementById('save').addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text.text()], { type: 'text/plain;charset=utf-8' }));
  link.download = 'calcomb-sessione.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  notice.textContent = 'Trascrizione salvata in calcomb-sessione.txt.';
});
// Announcements wait for the page to have loaded and to have the focus, and
// a moment more: a screen reader takes a page's live regions once it has
// the document as loaded, showing and in the active window, and Orca in
// Firefox dropped what came before (the first menu, written while the page
// loads). Then they go out in order, after what the screen reader says of
// the page and its focus.
const kHeardAfter = 300;  // ms
function hearWhenFocused() {
  if (document.hasFocus()) setTimeout(() => text.hear(), kHeardAfter);
  else window.addEventListener('focus', hearWhenFocused, { once: true, capture: true });
}
if (document.readyState === 'complete') hearWhenFocused();
else window.addEventListener('load', hearWhenFocused, { once: true });
terminal.focus();
startRun().catch((error) => {
  say(`Impossibile avviare calcomb: ${error.message}`);
});

// The worker keeps the page's files for use with no network; registered
// once the page has loaded, so that its fetches wait for the page's own.
if ('serviceWorker' in navigator) {
  const register = () => navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {});
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
