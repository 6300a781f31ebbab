// The lines the terminal shows, kept apart from it: everything written to
// the screen (the program's output and the line discipline's echo) goes
// through a terminal's few moves here too. Carriage return goes back to the
// line's start, line feed on to the next line, backspace one column back;
// any other printable character is written where the cursor stands. So
// "12\b \b3" reads "13", as on the screen, and no line is ever lost to the
// terminal's scrollback. Trailing blanks are not kept: a screen cannot tell
// them from empty cells.
//
//   const transcript = new Transcript();
//   transcript.write('Scrivere N\r\n5');
//   transcript.lines      // ['Scrivere N']: the lines the cursor has left
//   transcript.current()  // '5': the cursor's line
//   transcript.text()     // 'Scrivere N\r\n5'
// Any character a line cannot hold as it is.
const kControl = /[\x00-\x1f\x7f]/;

export class Transcript {
  constructor() {
    this.lines = [];
    this.cells = [];  // the cursor's line, one character a cell
    this.column = 0;
  }

  write(text) {
    let rest = text;
    // Whole lines of printable characters ended by CR LF, from a line's
    // start, as the program writes them: split at once, with no character
    // taken one by one (bench/README.md, a pasted session).
    const end = text.lastIndexOf('\r\n');
    if (this.column === 0 && this.cells.length === 0 && end !== -1) {
      const lines = text.slice(0, end);
      if (!kControl.test(lines.replaceAll('\r\n', ''))) {
        for (const line of lines.split('\r\n')) this.lines.push(line.trimEnd());
        rest = text.slice(end + 2);
      }
    }
    for (const character of rest) {
      if (character === '\r') {
        this.column = 0;
      } else if (character === '\n') {
        this.lines.push(this.current());
        this.cells = [];
      } else if (character === '\b') {
        this.column = Math.max(0, this.column - 1);
      } else if (character >= ' ' && character !== '\x7f') {
        while (this.cells.length < this.column) this.cells.push(' ');
        this.cells[this.column++] = character;
      }
    }
  }

  // The cursor's line as the screen shows it.
  current() {
    return this.cells.join('').trimEnd();
  }

  // Every line, each ended as the program and the echo end it (CR LF); the
  // cursor's line last, with no line end, when it holds anything.
  text() {
    const current = this.current();
    return this.lines.map((line) => `${line}\r\n`).join('') + current;
  }
}
