#!/usr/bin/env node
// Runs write_floor.wasm (beside this file) under Node's WASI as the
// launcher runs the calculator's module: the process's streams, its exit code.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

process.emitWarning = () => {};
const { WASI } = await import('node:wasi');

const modulePath = fileURLToPath(import.meta.url).replace(/\.mjs$/, '.wasm');
const wasi = new WASI({ version: 'preview1', args: ['write_floor'], env: {}, returnOnExit: true });
const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), {
  wasi_snapshot_preview1: wasi.wasiImport,
});
process.exit(wasi.start(instance) & 0xff);
