// In front of the program, what a console's cooked mode does: typed keys are
// echoed and gathered into a line, Backspace takes back the last character,
// Enter hands the program the line ended by LF, Ctrl-D on an empty line is
// the end of input (on a non-empty one it hands the line over without a line
// end), and Ctrl-C interrupts the run. The program reads at most one line a
// read, as from a terminal; lines typed ahead wait their turn.
const encoder = new TextEncoder();

export class LineDiscipline {
  // echo(text) writes to the screen; interrupt() is called on Ctrl-C.
  constructor(echo, interrupt) {
    this.echo = echo;
    this.interrupt = interrupt;
    this.line = [];       // the characters typed since the last line end
    this.ready = [];      // whole lines for the program: byte arrays, or null for an end of input
    this.wakeUp = null;   // resolves a waiting read
    this.escape = false;  // within a key's escape sequence, which has no meaning here
    this.handed = [];     // what was handed over, as keys that would hand it again
  }

  // Everything handed to the program so far, as the keys that hand it over
  // again: each line ended by LF, a Ctrl-D or a Ctrl-C (with what was typed
  // before it) as the control character itself. A link to the session
  // carries it (session_link.mjs).
  handedKeys() {
    return this.handed.join('');
  }

  // Keys as the terminal sends them; pasted text arrives the same way.
  type(data) {
    for (const character of data) {
      if (this.escape) {
        // CSI and SS3 sequences end with a letter or a tilde.
        if (/[A-Za-z~]/.test(character) && character !== '[' && character !== 'O') this.escape = false;
        continue;
      }
      switch (character) {
        case '\x1b':
          this.escape = true;
          break;
        case '\r':
        case '\n':
          this.echo('\r\n');
          this.handed.push(`${this.line.join('')}\n`);
          this.hand(this.line.join('') + '\n');
          break;
        case '\x7f':
        case '\b':
          if (this.line.length > 0) {
            this.line.pop();
            this.echo('\b \b');
          }
          break;
        case '\x04':
          this.handed.push(`${this.line.join('')}\x04`);
          if (this.line.length === 0) {
            this.ready.push(null);
            this.wake();
          } else {
            this.hand(this.line.join(''));
          }
          break;
        case '\x03':
          // As a terminal echoes it: the cursor stays after it, so that a
          // transcript of the screen ends as the terminal's does.
          this.echo('^C');
          this.handed.push(`${this.line.join('')}\x03`);
          this.line = [];
          this.interrupt();
          this.wake();
          break;
        default:
          if (character >= ' ' || character === '\t') {
            this.line.push(character);
            this.echo(character);
          }
      }
    }
  }

  hand(text) {
    this.line = [];
    this.ready.push(encoder.encode(text));
    this.wake();
  }

  wake() {
    if (this.wakeUp) {
      const resolve = this.wakeUp;
      this.wakeUp = null;
      resolve();
    }
  }

  // Up to size bytes of the next line: a byte array (empty at the end of
  // input), or null when nothing has been typed yet.
  read(size) {
    if (this.ready.length === 0) return null;
    const next = this.ready[0];
    if (next === null) {
      this.ready.shift();
      return new Uint8Array(0);
    }
    if (next.length <= size) {
      this.ready.shift();
      return next;
    }
    this.ready[0] = next.subarray(size);
    return next.subarray(0, size);
  }

  // Resolves once a line, an end of input or an interrupt arrives.
  waitForInput() {
    if (this.ready.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      this.wakeUp = resolve;
    });
  }
}
