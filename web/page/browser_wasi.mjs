// The WASI calls the calcomb module makes, for the page: standard input from
// the line discipline, standard output to the terminal, both character
// devices as at a console. A read with nothing typed yet unwinds the
// module's stack (binaryen's Asyncify) and returns to the page, which winds
// it up again once a line arrives: the program's reads stay synchronous.
import { ProcessExit, runToExit } from './engine.mjs';

const kSuccess = 0;
const kBadDescriptor = 8;
const kNotSupported = 52;
const kCharacterDevice = 2;

const kNormal = 0;
const kUnwinding = 1;
const kRewinding = 2;

export class BrowserWasi {
  // discipline: the line discipline; write(bytes): the screen; waiting():
  // called each time the program waits for a line.
  constructor(discipline, write, waiting = () => {}) {
    this.discipline = discipline;
    this.write = write;
    this.waiting = waiting;
    this.instance = null;
    this.state = kNormal;
    this.unwindData = 0;  // the Asyncify data area: two pointers, then the saved stack
  }

  // Where the saved stack goes: a page of its own at the end of memory.
  attach(instance) {
    this.instance = instance;
    const memory = instance.exports.memory;
    const start = memory.grow(1) * 65536;
    const view = new DataView(memory.buffer);
    view.setUint32(start, start + 8, true);
    view.setUint32(start + 4, start + 65536, true);
    this.unwindData = start;
  }

  view() {
    return new DataView(this.instance.exports.memory.buffer);
  }

  // The byte ranges an iovec array names.
  vectors(iovs, count) {
    const view = this.view();
    const ranges = [];
    for (let i = 0; i < count; ++i) {
      ranges.push([view.getUint32(iovs + 8 * i, true), view.getUint32(iovs + 8 * i + 4, true)]);
    }
    return ranges;
  }

  imports() {
    const exports = () => this.instance.exports;
    return {
      args_sizes_get: (argc, size) => {
        const view = this.view();
        view.setUint32(argc, 1, true);
        view.setUint32(size, 8, true);  // "calcomb" and its NUL
        return kSuccess;
      },
      args_get: (argv, buffer) => {
        const view = this.view();
        view.setUint32(argv, buffer, true);
        new Uint8Array(this.instance.exports.memory.buffer, buffer, 8).set(new TextEncoder().encode('calcomb\0'));
        return kSuccess;
      },
      // No environment: the page runs the program without arguments, and
      // only the help, which it never asks for, reads one.
      environ_sizes_get: (count, size) => {
        const view = this.view();
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return kSuccess;
      },
      environ_get: () => kSuccess,
      fd_fdstat_get: (fd, status) => {
        if (fd > 2) return kBadDescriptor;
        new Uint8Array(this.instance.exports.memory.buffer, status, 24).fill(0);
        this.view().setUint8(status, kCharacterDevice);
        return kSuccess;
      },
      fd_write: (fd, iovs, count, written) => {
        if (fd !== 1 && fd !== 2) return kBadDescriptor;
        let total = 0;
        for (const [address, length] of this.vectors(iovs, count)) {
          this.write(new Uint8Array(this.instance.exports.memory.buffer, address, length).slice());
          total += length;
        }
        this.view().setUint32(written, total, true);
        return kSuccess;
      },
      fd_read: (fd, iovs, count, read) => {
        if (this.state === kRewinding) {
          exports().asyncify_stop_rewind();
          this.state = kNormal;
        }
        if (fd !== 0) return kBadDescriptor;
        const [[address, length]] = this.vectors(iovs, count);
        const bytes = this.discipline.read(length);
        if (bytes === null) {
          exports().asyncify_start_unwind(this.unwindData);
          this.state = kUnwinding;
          return kSuccess;
        }
        new Uint8Array(this.instance.exports.memory.buffer, address, bytes.length).set(bytes);
        this.view().setUint32(read, bytes.length, true);
        return kSuccess;
      },
      poll_oneoff: () => kNotSupported,  // reads here never answer "would block"
      proc_exit: (code) => {
        throw new ProcessExit(code);
      },
    };
  }

  // Runs the program until it ends; resolves to its exit code, or to null
  // when interrupted() turns true while it waits for a line. A trap of the
  // engine ends any unwinding or rewinding it cut short, and the run with
  // the module's own report (runToExit).
  run(module, interrupted) {
    const exports = this.instance.exports;
    return runToExit(module, this.instance, async () => {
      for (;;) {
        exports._start();
        if (this.state !== kUnwinding) return 0;  // main returned: a normal end
        exports.asyncify_stop_unwind();
        this.state = kNormal;
        this.waiting();
        await this.discipline.waitForInput();
        if (interrupted()) return null;
        exports.asyncify_start_rewind(this.unwindData);
        this.state = kRewinding;
      }
    }, () => {
      this.state = kNormal;
    });
  }
}
