// The terminal on the page: xterm.js in its box, fitted to it, in the
// system's light or dark colours, its keys and an on-screen keyboard's text
// brought to the page as typed data.
import { Terminal } from './xterm.mjs';
import { FitAddon } from './addon-fit.mjs';

// xterm.js's own words, in the page's language: the name of its text area
// (where keys are typed), and what its screen reader mode would say of too
// much output.
Terminal.strings.promptLabel = 'Terminale di calcomb';
Terminal.strings.tooMuchOutput = 'Troppe righe da leggere: si rileggono nella trascrizione';

// The terminal's colours in each of the system's themes; both read at
// more than 7:1. The dark one is xterm.js's own.
const kDark = { background: '#000000', foreground: '#ffffff', cursor: '#ffffff', cursorAccent: '#000000',
                selectionBackground: '#5a6f8c' };
const kLight = { background: '#ffffff', foreground: '#1a1a1a', cursor: '#1a1a1a', cursorAccent: '#ffffff',
                 selectionBackground: '#b3d1f5', selectionForeground: '#000000' };

// Whether a key press is the copy key, Ctrl+C (Cmd+C on a Mac), or the
// paste key, Ctrl+V (Cmd+V; with Shift too).
function isCommandKey(event, letter) {
  return event.type === 'keydown' && event.key.toLowerCase() === letter && !event.altKey &&
         (event.ctrlKey !== event.metaKey);
}

// Opens the terminal in box. copySelection(text) is called when the copy
// key is pressed over selected text, which then does not reach the program.
export function openTerminal(box, { copySelection }) {
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
  const light = matchMedia('(prefers-color-scheme: light)');
  const terminal = new Terminal({
    scrollback: 100000,
    cursorBlink: !reducedMotion.matches,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
    fontSize: 15,
    theme: light.matches ? kLight : kDark,
  });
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
  light.addEventListener('change', () => {
    terminal.options.theme = light.matches ? kLight : kDark;
  });
  // The text area is described by the page's help, which says how to use
  // the terminal and how to leave it.
  terminal.textarea.setAttribute('aria-describedby', 'help');
  // Tab is not the program's: it leaves the terminal for the buttons, and
  // Shift-Tab comes back, as between any two fields of a page (no keyboard
  // trap). The copy key over a selection copies it, as everywhere else, and
  // is no Ctrl-C for the program; with nothing selected it interrupts, as
  // at a terminal. The paste key pastes, as everywhere else: the terminal
  // would send it to the program as Ctrl-V, and keep the browser from
  // pasting. The terminal lets the browser have these keys; the browser's
  // copy and paste events are the terminal's own to fill in and to read.
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.key === 'Tab') return false;
    if (isCommandKey(event, 'v')) return false;
    if (isCommandKey(event, 'c') && terminal.hasSelection()) {
      copySelection(terminal.getSelection());
      return false;
    }
    return true;
  });
  // A tap brings up the on-screen keyboard: it comes with the focus of the
  // terminal's text area.
  box.addEventListener('click', () => terminal.focus());
  keepComposedText(terminal, box);
  return terminal;
}

// Some on-screen keyboards send Enter as an input event only, a line break
// or text that holds one, with no key event for the terminal to see. Kept
// out of the text area, where the end of a composition would take it in,
// and sent after any text a composition just ended with, which the terminal
// sends on a timer. And Enter pressed as a key in the same moment a
// composition ends: the terminal would send the line before it has read the
// composed text from its text area, and the text would be lost. Held back
// (an ancestor's capture comes before the terminal's own handler) and sent
// after the composed text, on a later turn.
function keepComposedText(terminal, box) {
  terminal.textarea.addEventListener('beforeinput', (event) => {
    let text = null;
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      text = '\r';
    } else if (event.inputType === 'insertText' && /[\r\n]/.test(event.data ?? '')) {
      text = event.data.replace(/\r?\n/g, '\r');
    }
    if (text !== null) {
      event.preventDefault();
      // The text area emptied then, as the terminal empties it on an Enter
      // key: a composition that begins later is read from where the text
      // area's text ends, and with earlier text left in it a one-row
      // terminal (a phone's, page.css) took the wrong characters ("171"
      // read as "713": tests/web/page_test.mjs, "overflow, error 205").
      setTimeout(() => {
        terminal.input(text);
        terminal.textarea.value = '';
      });
    }
  });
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
}
