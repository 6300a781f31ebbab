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
  // region: the transcript's element; announcer: the live region.
  constructor(region, announcer) {
    this.region = region;
    this.announcer = announcer;
    this.unsaid = [];      // the texts of the next update of the live region
    this.telling = 0;      // the timer of that update
    this.heard = false;    // whether updates go out (see hear())
    this.drawing = 0;      // the pending update of the region
    this.start();
  }

  // A new run: the transcript starts again.
  start() {
    this.decoder = new TextDecoder();
    this.transcript = new Transcript();
    this.written = [];     // what reached the screen since the last take(), in order
    this.unspoken = [];    // the lines the output has ended since the last announcement
    this.outputLast = false;  // whether the output wrote last (on the cursor's line)
    this.shown = 0;        // the transcript's lines already in the region
    this.currentRow = null;  // the region's block of the cursor's line
    this.region.replaceChildren();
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
  take() {
    const { written } = this;
    this.written = [];
    for (let at = 0; at < written.length;) {
      const isOutput = typeof written[at] !== 'string';
      let end = at;
      while (end < written.length && (typeof written[end] !== 'string') === isOutput) ++end;
      const run = written.slice(at, end);
      const text = isOutput ? this.decoder.decode(joinBytes(run), { stream: true }) : run.join('');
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
  announce() {
    this.take();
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
    this.tell(spoken.join('\n'));
  }

  // A message of the page's own (the run's state), told after the output
  // before it, in the same live region: screen readers keep one region's
  // updates in order, not two regions'.
  tell(message) {
    this.unsaid.push(message);
    if (this.heard && this.telling === 0) this.telling = setTimeout(() => this.speak());
  }

  // From now on announcements go out as they come; those held back go out
  // at once.
  hear() {
    this.heard = true;
    this.speak();
  }

  // What was told since the last update, as one update: two updates of a
  // live region in the same moment are not always both said (Orca in
  // Firefox said only the second, when the run's end followed its report).
  speak() {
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
  // (bench/README.md). A typed line's turn comes at once.
  redraw() {
    if (this.drawing !== 0) return;
    this.drawing = window.requestIdleCallback
      ? requestIdleCallback(() => this.draw(), { timeout: kDrawWithin })
      : setTimeout(() => this.draw(), kDrawWithin / 10);
  }

  // The region is preformatted text: the lines added since the last time
  // go in as one block (a few blocks after a paste), each line ended by a
  // line break, before the cursor's line, a block of its own. Not an
  // element a line, nor text added to one block, which the engines lay out
  // again whole each time.
  draw() {
    this.drawing = 0;
    this.take();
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
  }

  // The transcript as a file holds it: each line the cursor has left ended
  // by CR LF, as the program and the echo end their lines.
  text() {
    this.take();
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
