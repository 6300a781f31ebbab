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
export class Transcript {
  constructor() {
    this.lines = [];
    this.cells = [];  // the cursor's line, one character a cell
    this.column = 0;
  }

  write(text) {
    for (const character of text) {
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
    return this.cells.join('').replace(/\s+$/, '');
  }

  // Every line, each ended as the program and the echo end it (CR LF); the
  // cursor's line last, with no line end, when it holds anything.
  text() {
    const current = this.current();
    return this.lines.map((line) => `${line}\r\n`).join('') + current;
  }
}
