// The native program on a terminal, as the reference the page is held to:
// run on a pseudo-terminal of its own (on_a_terminal.py), typed into as a
// person types, and its screen read as a terminal shows it, the terminal's
// echo included.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

const kOnATerminal = fileURLToPath(new URL('on_a_terminal.py', import.meta.url));
// The system's own Python, started at once, ahead of any wrapper on PATH.
const kPython = process.env.CALCOMB_PYTHON ?? (existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3');

// Whether the process waits in a read of its standard input (x86-64: read
// is system call 0).
function waitsForInput(pid) {
  try {
    return /^0 0x0 /.test(readFileSync(`/proc/${pid}/syscall`, 'utf8'));
  } catch {
    return false;
  }
}

// How many reads the process has finished.
function readsDone(pid) {
  try {
    return Number(/syscr: (\d+)/.exec(readFileSync(`/proc/${pid}/io`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

// The rows a terminal shows for bytes written to it: carriage return,
// line feed and backspace move the cursor, anything else printable is
// written where it stands. Trailing blanks are left out; no line is ever
// wrapped. The last row is the cursor's.
function terminalRows(text) {
  const rows = [[]];
  let row = 0;
  let column = 0;
  for (const character of text) {
    if (character === '\r') {
      column = 0;
    } else if (character === '\n') {
      ++row;
      while (rows.length <= row) rows.push([]);
    } else if (character === '\b') {
      column = Math.max(0, column - 1);
    } else if (character >= ' ' && character !== '\x7f') {
      const cells = rows[row];
      while (cells.length < column) cells.push(' ');
      cells[column++] = character;
    }
  }
  return rows.map((cells) => cells.join('').replace(/\s+$/, ''));
}

// The lines shown, trailing empty lines left out.
function terminalLines(text) {
  const lines = terminalRows(text);
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// Runs program on a terminal and types each of steps (the bytes of keys, as
// a terminal's keyboard sends them: '\r' for Enter, '\x7f' for Backspace,
// '\x04' for Ctrl-D, '\x03' for Ctrl-C) once the program waits for input
// and has read everything the steps before it typed; each step hands the
// number of lines (reads) given by linesOf(step). Resolves to the screen's
// lines, its text (every row, each but the cursor's ended by CR LF, as a
// transcript of the screen holds it) and the exit code (128 + the signal's
// number after a signal).
export async function onTerminal(program, steps, linesOf) {
  const child = spawn(kPython, [kOnATerminal, program], { stdio: ['pipe', 'pipe', 'pipe'] });
  let shown = '';
  child.stdout.setEncoding('latin1');
  child.stdout.on('data', (chunk) => {
    shown += chunk;
  });
  let diagnostics = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    diagnostics += chunk;
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const deadline = Date.now() + 30000;
  try {
    while (!/^\d+\n/.test(diagnostics)) {
      if (child.exitCode !== null || Date.now() > deadline) throw new Error(`no terminal for ${program}: ${diagnostics}`);
      await sleep(2);
    }
    const pid = Number(/^\d+/.exec(diagnostics)[0]);
    let readsWanted = 0;  // the reads the program must have finished before the next step
    for (const step of steps) {
      // The reads counted first, then the wait: a program seen waiting
      // before its count was read may have been in the read that the step
      // before it ends, and be computing by the time the count comes in; the
      // next step would then be typed ahead of the prompt. Seen waiting after
      // the count reached, it is in a read begun since.
      while (!(readsDone(pid) >= readsWanted && waitsForInput(pid))) {
        if (child.exitCode !== null || Date.now() > deadline) {
          throw new Error(`${program} no longer reads before ${JSON.stringify(step)}: ${diagnostics}`);
        }
        await sleep(2);
      }
      readsWanted = readsDone(pid) + linesOf(step);
      child.stdin.write(step, 'latin1');
    }
    child.stdin.end();
    const exitCode = await Promise.race([exited, sleep(30000).then(() => null)]);
    if (exitCode === null) throw new Error(`${program} still runs after its last step`);
    return { lines: terminalLines(shown), text: terminalRows(shown).join('\r\n'), exitCode };
  } finally {
    if (child.exitCode === null) child.kill();
  }
}
