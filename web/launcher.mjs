#!/usr/bin/env node
// Runs the calcomb WebAssembly module beside this file, named as it is
// (calcomb.mjs runs calcomb.wasm), as a console program: standard input and
// output are the process's, and the exit code is the program's.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { ProcessExit, runToExit, unfinishedCallSite } from './engine.mjs';

// Node's WASI announces itself as experimental on standard error; the
// program's streams carry nothing but its own bytes.
process.emitWarning = () => {};
const { WASI } = await import('node:wasi');

const here = fileURLToPath(import.meta.url);
const modulePath = here.replace(/\.mjs$/, '.wasm');
const name = modulePath.replace(/^.*\//, '').replace(/\.wasm$/, '');

// The process's environment too: the help speaks the language it names.
const wasi = new WASI({ version: 'preview1', args: [name, ...process.argv.slice(2)], env: process.env });
const imports = {
  wasi_snapshot_preview1: {
    ...wasi.wasiImport,
    proc_exit: (code) => {
      throw new ProcessExit(code);
    },
  },
  calcomb: { call_site: unfinishedCallSite },
};
const { module, instance } = await WebAssembly.instantiate(readFileSync(modulePath), imports);
const exitCode = await runToExit(module, instance, () => {
  wasi.start(instance);
  return 0;
});
process.exit(exitCode & 0xff);
