// The session as text, beside the terminal's picture of it, for those who
// listen to the page and for those who keep it:
// - the transcript region: every line the screen has shown, the program's
//   output and the echoed input, as preformatted text, one line of text a
//   line of the screen, which a screen reader's reading keys (browse mode)
//   go back over;
// - the announcements: the program's output alone, never the echo of what
//   was typed (the screen reader has said each key already), put in a
//   polite live region as one update a chunk, a chunk being all the program
//   writes before it waits for a line or ends;
// - the text to copy or save: the transcript's lines, each ended by CR LF.
// The transcript is the visit's: every run, each after the separator line
// the page writes (page()), and the runs of an earlier load of the same tab
// (page() as well).
// On a narrow screen the transcript region is also the reading view, shown
// above the terminal's input and drawn each frame (see readingView).
// The terminal's own rows stay hidden from assistive technology, as
// xterm.js leaves them outside its screen reader mode.
import { Transcript } from './transcript.mjs';

// A chunk longer than this (a pasted session) is not read out whole: its
// first lines are, then how many more the transcript holds.
const kMostLinesSpoken = 20;
// Announcements already read are taken out of the live region but the last
// few: the transcript holds them all.
const kAnnouncementsKept = 4;
// The transcript region is brought up to date within this many ms of a
// write, busy or not, and by this many lines at a time at most.
const kDrawWithin = 2000;
const kLinesADraw = 1000;

export class SessionText {
  // region: the transcript's element; announcer: the live region;
  // readingView(): whether the region is shown as the reading view now.
  // drawn(): called after each drawing of the region.
  constructor(region, announcer, readingView = () => false, drawn = () => {}) {
    this.region = region;
    this.announcer = announcer;
    this.readingView = readingView;
    this.drawn = drawn;
    this.unsaid = [];      // the texts of the next update of the live region
    this.telling = 0;      // the timer of that update
    this.announcing = false;  // whether updates go out (see startAnnouncing())
    this.drawing = null;   // the pending update of the region: { cancel }
    this.decoder = new TextDecoder();
    this.transcript = new Transcript();
    this.written = [];     // what reached the screen since the last takeWritten(), in order
    this.unspoken = [];    // the lines the output has ended since the last announcement
    this.outputLast = false;  // whether the output wrote last (on the cursor's line)
    this.shown = 0;        // the transcript's lines already in the region
    this.currentRow = null;  // the region's block of the cursor's line
  }

  // Text of the page's own on the screen (a separator between runs, the
  // runs of an earlier load): kept, never announced.
  page(text) {
    this.written.push({ page: text });
    this.redraw();
  }

  // The program's output, as the bytes it wrote.
  output(bytes) {
    this.written.push(bytes);
    this.redraw();
  }

  // What the line discipline echoes of the keys typed.
  echo(text) {
    this.written.push(text);
    this.redraw();
  }

  // What was written since the last time, taken into the transcript: each
  // run of output decoded at once and each run of echo joined, so that the
  // program's whole lines take the transcript's fast way. A pasted session
  // writes tens of thousands of times between two frames; each write costs
  // no more than keeping it here (bench/README.md).
  takeWritten() {
    const { written } = this;
    this.written = [];
    for (let at = 0; at < written.length;) {
      const isOutput = written[at] instanceof Uint8Array;
      let end = at;
      while (end < written.length && (written[end] instanceof Uint8Array) === isOutput) ++end;
      const run = written.slice(at, end);
      const text = isOutput ? this.decoder.decode(joinBytes(run), { stream: true })
        : run.map((piece) => (typeof piece === 'string' ? piece : piece.page)).join('');
      const before = this.transcript.lines.length;
      this.transcript.write(text);
      // The lines the output ends are the chunk's: the echo ends its own.
      if (isOutput) this.unspoken.push(this.transcript.lines.slice(before));
      this.outputLast = isOutput;
      at = end;
    }
  }

  // The program waits for a line, or has ended: what it wrote since the
  // last time is announced, as one update.
  announceOutput() {
    this.takeWritten();
    const lines = this.unspoken.flat();
    if (this.outputLast) lines.push(this.transcript.current());
    this.unspoken = [];
    this.outputLast = false;
    const said = lines.filter((line) => line.trim() !== '');
    if (said.length === 0) return;
    const spoken = said.slice(0, kMostLinesSpoken);
    if (said.length > kMostLinesSpoken) spoken.push(`Altre ${said.length - kMostLinesSpoken} righe nella trascrizione.`);
    // One element, one text: screen readers get the chunk as one event and
    // say its lines in their order (Orca, given an element a line, said
    // them out of order).
    this.queueMessage(spoken.join('\n'));
  }

  // A message of the page's own (the run's state), told after the output
  // before it, in the same live region: screen readers keep one region's
  // updates in order, not two regions'.
  queueMessage(message) {
    this.unsaid.push(message);
    if (this.announcing && this.telling === 0) this.telling = setTimeout(() => this.sendAnnouncement());
  }

  // From now on announcements go out as they come; those held back go out
  // at once.
  startAnnouncing() {
    this.announcing = true;
    this.sendAnnouncement();
  }

  // Announcements wait for the page to have loaded and to have the focus,
  // and a moment more: a screen reader takes a page's live regions once it
  // has the document as loaded, showing and in the active window, and Orca
  // in Firefox dropped what came before (the first menu, written while the
  // page loads). Then they go out in order, after what the screen reader
  // says of the page and its focus.
  startAnnouncingOnceHeard() {
    const kHeardAfter = 300;  // ms
    const whenFocused = () => {
      if (document.hasFocus()) setTimeout(() => this.startAnnouncing(), kHeardAfter);
      else window.addEventListener('focus', whenFocused, { once: true, capture: true });
    };
    if (document.readyState === 'complete') whenFocused();
    else window.addEventListener('load', whenFocused, { once: true });
  }

  // What was told since the last update, as one update: two updates of a
  // live region in the same moment are not always both said (Orca in
  // Firefox said only the second, when the run's end followed its report).
  sendAnnouncement() {
    clearTimeout(this.telling);
    this.telling = 0;
    if (this.unsaid.length === 0) return;
    while (this.announcer.childElementCount >= kAnnouncementsKept) this.announcer.firstElementChild.remove();
    this.announcer.append(textElement(this.unsaid.join('\n')));
    this.unsaid = [];
  }

  // The transcript region brought up to date when the page is idle, so that
  // it never holds up the terminal's own frames: a pasted session writes
  // thousands of lines between two frames, and laying them out, even out
  // of sight, took a tenth and more of the terminal's time
  // (bench/README.md). A typed line's turn comes at once. Shown as the
  // reading view, it is drawn with the next frame instead, as the terminal
  // is.
  redraw() {
    if (this.drawing !== null) return;
    if (this.readingView()) {
      const frame = requestAnimationFrame(() => this.draw());
      this.drawing = { cancel: () => cancelAnimationFrame(frame) };
    } else if (window.requestIdleCallback) {
      const idle = requestIdleCallback(() => this.draw(), { timeout: kDrawWithin });
      this.drawing = { cancel: () => cancelIdleCallback(idle) };
    } else {
      const timer = setTimeout(() => this.draw(), kDrawWithin / 10);
      this.drawing = { cancel: () => clearTimeout(timer) };
    }
  }

  // Every line in the region now (before printing, which prints it).
  drawAll() {
    do this.draw(); while (this.shown < this.transcript.lines.length);
  }

  // The region is preformatted text: the lines added since the last time
  // go in as one block (a few blocks after a paste), each line ended by a
  // line break, before the cursor's line, a block of its own. Not an
  // element a line, nor text added to one block, which the engines lay out
  // again whole each time.
  draw() {
    this.drawing?.cancel();
    this.drawing = null;
    this.takeWritten();
    const { lines } = this.transcript;
    if (this.currentRow === null) this.currentRow = this.region.appendChild(textElement(''));
    if (this.shown < lines.length) {
      const end = Math.min(lines.length, this.shown + kLinesADraw);
      const added = lines.slice(this.shown, end).map((line) => `${line}\n`).join('');
      this.region.insertBefore(textElement(added), this.currentRow);
      this.shown = end;
    }
    this.currentRow.textContent = this.shown === lines.length ? this.transcript.current() : '';
    if (this.shown < lines.length) this.redraw();
    this.drawn();
  }

  // Whether the cursor stands at the start of an empty line.
  atLineStart() {
    this.takeWritten();
    return this.transcript.cells.length === 0 && this.transcript.column === 0;
  }

  // The runs of an earlier load of this tab, as text() gave them then.
  // The transcript as a file holds it: each line the cursor has left ended
  // by CR LF, as the program and the echo end their lines.
  text() {
    this.takeWritten();
    return this.transcript.text();
  }
}

function joinBytes(arrays) {
  if (arrays.length === 1) return arrays[0];
  const joined = new Uint8Array(arrays.reduce((sum, bytes) => sum + bytes.length, 0));
  let at = 0;
  for (const bytes of arrays) {
    joined.set(bytes, at);
    at += bytes.length;
  }
  return joined;
}

function textElement(text) {
  const element = document.createElement('div');
  element.textContent = text;
  return element;
}
