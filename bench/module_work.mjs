#!/usr/bin/env node
// The module's own work on a session, without the host's reads and writes:
// fd_read and fd_write served from memory in JavaScript, each build given
// compiled once, then run in turns (after one warm-up run each) in one
// process. Prints each build's CPU time per run, its median, and the median
// of its ratios to the first build's run of the same turn.
// Usage: node bench/module_work.mjs SESSION_INPUT TURNS MODULE.wasm...
import { readFileSync } from 'node:fs';

process.emitWarning = () => {};
const { WASI } = await import('node:wasi');

const [inputPath, turns, ...modulePaths] = process.argv.slice(2);
if (!inputPath || !(Number(turns) > 0) || modulePaths.length === 0) {
  console.error('usage: node bench/module_work.mjs SESSION_INPUT TURNS MODULE.wasm...');
  process.exit(2);
}
const input = readFileSync(inputPath);
const modules = await Promise.all(modulePaths.map((path) => WebAssembly.compile(readFileSync(path))));

class Exit {
  constructor(code) {
    this.code = code;
  }
}

// One run: CPU milliseconds, and the bytes written (the same for every build).
async function run(module) {
  const wasi = new WASI({ version: 'preview1', args: ['calcomb'], env: {}, returnOnExit: true });
  let memory;
  let at = 0;
  let written = 0;
  const vectors = (iovs, count, each) => {
    const view = new DataView(memory.buffer);
    let total = 0;
    for (let i = 0; i < count; i++) {
      total += each(view.getUint32(iovs + 8 * i, true), view.getUint32(iovs + 8 * i + 4, true));
    }
    return total;
  };
  const imports = {
    wasi_snapshot_preview1: {
      ...wasi.wasiImport,
      fd_write: (fd, iovs, count, done) => {
        const total = vectors(iovs, count, (pointer, length) => length);
        new DataView(memory.buffer).setUint32(done, total, true);
        written += total;
        return 0;
      },
      fd_read: (fd, iovs, count, done) => {
        const total = vectors(iovs, count, (pointer, length) => {
          const part = input.subarray(at, Math.min(at + length, input.length));
          new Uint8Array(memory.buffer, pointer, part.length).set(part);
          at += part.length;
          return part.length;
        });
        new DataView(memory.buffer).setUint32(done, total, true);
        return 0;
      },
      proc_exit: (code) => {
        throw new Exit(code);
      },
    },
    // Older builds asked the host for their call sites.
    calcomb: { call_site: () => 0 },
  };
  const instance = await WebAssembly.instantiate(module, imports);
  memory = instance.exports.memory;
  const start = process.cpuUsage();
  try {
    wasi.start(instance);
  } catch (error) {
    if (!(error instanceof Exit)) throw error;
  }
  const used = process.cpuUsage(start);
  return { ms: (used.user + used.system) / 1000, written };
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const times = modules.map(() => []);
let expected;
for (const module of modules) {
  const { written } = await run(module);
  expected ??= written;
  if (written !== expected) throw new Error('the builds write different transcripts');
}
for (let turn = 0; turn < Number(turns); turn++) {
  for (let i = 0; i < modules.length; i++) {
    const which = (i + turn) % modules.length;
    times[which].push((await run(modules[which])).ms);
  }
}
modulePaths.forEach((path, i) => {
  const ratios = times[i].map((ms, turn) => ms / times[0][turn]);
  console.log(`${path}: median ${median(times[i]).toFixed(1)} ms, min ${Math.min(...times[i]).toFixed(1)} ms,` +
              ` ratio to the first ${median(ratios).toFixed(3)}`);
});
