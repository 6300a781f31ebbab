// The session as text, beside the terminal's picture of it, for those who
// listen to the page and for those who keep it:
// - the transcript region: every line the screen has shown, the program's
//   output and the echoed input, one element a line, which a screen
//   reader's reading keys (browse mode) go back over;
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

export class SessionText {
  // region: the transcript's element; announcer: the live region.
  constructor(region, announcer) {
    this.region = region;
    this.announcer = announcer;
    this.decoder = new TextDecoder();
    this.transcript = new Transcript();
    this.shown = 0;        // the transcript's lines already in the region
    this.currentRow = null;  // the region's element for the cursor's line
    this.spoken = new Transcript();  // the output since the last announcement
    this.drawing = 0;
    this.unsaid = [];      // the texts of the next update of the live region
    this.telling = 0;      // the timer of that update
    this.heard = false;    // whether updates go out (see hear())
  }

  // A new run: the transcript starts again.
  start() {
    this.transcript = new Transcript();
    this.spoken = new Transcript();
    this.decoder = new TextDecoder();
    this.shown = 0;
    this.currentRow = null;
    this.region.replaceChildren();
  }

  // The program's output, as the bytes it wrote.
  output(bytes) {
    const text = this.decoder.decode(bytes, { stream: true });
    this.transcript.write(text);
    this.spoken.write(text);
    this.redraw();
  }

  // What the line discipline echoes of the keys typed.
  echo(text) {
    this.transcript.write(text);
    this.redraw();
  }

  // The program waits for a line, or has ended: what it wrote since the
  // last time is announced, as one update.
  announce() {
    const lines = [...this.spoken.lines, this.spoken.current()].filter((line) => line.trim() !== '');
    this.spoken = new Transcript();
    if (lines.length === 0) return;
    const spoken = lines.slice(0, kMostLinesSpoken);
    if (lines.length > kMostLinesSpoken) spoken.push(`Altre ${lines.length - kMostLinesSpoken} righe nella trascrizione.`);
    // One element, one text: screen readers get the chunk as one event and
    // say its lines in their order (Orca, given an element a line, said
    // them out of order).
    this.draw();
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
    this.announcer.append(lineElement(this.unsaid.join('\n')));
    this.unsaid = [];
  }

  // The transcript region brought up to date once a frame at most: a
  // pasted session writes thousands of lines between two frames.
  redraw() {
    if (this.drawing === 0) this.drawing = requestAnimationFrame(() => this.draw());
  }

  draw() {
    cancelAnimationFrame(this.drawing);
    this.drawing = 0;
    const { lines } = this.transcript;
    if (this.shown < lines.length) {
      this.currentRow?.remove();
      const added = document.createDocumentFragment();
      for (; this.shown < lines.length; ++this.shown) added.append(lineElement(lines[this.shown]));
      this.currentRow = lineElement('');
      added.append(this.currentRow);
      this.region.append(added);
    }
    this.currentRow ??= this.region.appendChild(lineElement(''));
    this.currentRow.textContent = this.transcript.current();
  }

  // The transcript as a file holds it: each line the cursor has left ended
  // by CR LF, as the program and the echo end their lines.
  text() {
    return this.transcript.text();
  }
}

function lineElement(text) {
  const element = document.createElement('div');
  element.textContent = text;
  return element;
}
