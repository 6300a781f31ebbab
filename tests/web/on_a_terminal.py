#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own, as a terminal window does.

    on_a_terminal.py PROGRAM [ARGUMENTS...]

The program gets the terminal as its standard streams and its controlling
terminal, in the kernel's default modes (cooked: echo, line editing, Ctrl-D
and Ctrl-C). Bytes read on this script's standard input are typed on the
terminal's keyboard; everything the terminal shows, the program's output and
the terminal's echo in the order the terminal made them, comes out on
standard output. The first line on standard error is the program's process
id. The exit code is the program's, or 128 plus the signal that ended it.
"""
import errno
import os
import pty
import select
import sys
import termios


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    pid, master = pty.fork()
    if pid == 0:
        # Ctrl-C must not throw away output that the reader of the terminal
        # has not taken yet: a person at a screen has seen it long before.
        attributes = termios.tcgetattr(0)
        attributes[3] |= termios.NOFLSH
        termios.tcsetattr(0, termios.TCSANOW, attributes)
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    sys.stderr.write(f"{pid}\n")
    sys.stderr.flush()
    keyboard = sys.stdin.fileno()
    screen = sys.stdout.fileno()
    sources = [keyboard, master]
    while True:
        readable, _, _ = select.select(sources, [], [])
        if keyboard in readable:
            keys = os.read(keyboard, 4096)
            if keys:
                os.write(master, keys)
            else:
                sources.remove(keyboard)
        if master in readable:
            try:
                shown = os.read(master, 4096)
            except OSError as error:
                # The program and everything it started have let go of the
                # terminal, and all it wrote has been read.
                if error.errno != errno.EIO:
                    raise
                shown = b""
            if not shown:
                break
            os.write(screen, shown)
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
