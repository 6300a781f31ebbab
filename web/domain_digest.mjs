#!/usr/bin/env node
// Runs the domain digest's WebAssembly module beside this file
// (domain_digest.wasm) as the native tool runs: the same command line, the
// same lines in the same order on standard output, progress and the
// output's SHA-256 on standard error. The module has no threads; this
// launcher runs it on every core (or --jobs of them) in Node's worker
// threads, each instance on a share of the N, and puts their lines
// together in order. Anything that it does not take as a sound command
// line, --help included, goes to one run of the module, which answers it.
import { createHash } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { isMainThread, parentPort, Worker, workerData } from 'node:worker_threads';

import { ProcessExit, unfinishedCallSite } from './engine.mjs';

process.emitWarning = () => {};
const { WASI } = await import('node:wasi');

const here = fileURLToPath(import.meta.url);
const modulePath = here.replace(/\.mjs$/, '.wasm');

// One run of the module with these arguments and these descriptors: its
// exit code.
function runModule(module, args, stdout, stderr) {
  const wasi = new WASI({ version: 'preview1', args: ['domain_digest', ...args], stdout, stderr });
  const imports = {
    wasi_snapshot_preview1: { ...wasi.wasiImport, proc_exit: (code) => { throw new ProcessExit(code); } },
    calcomb: { call_site: unfinishedCallSite },
  };
  const instance = new WebAssembly.Instance(module, imports);
  try {
    wasi.start(instance);
  } catch (error) {
    if (error instanceof ProcessExit) return error.code;
    throw error;
  }
  return 0;
}

// The command line as the tool takes it, or null where the module must say.
function parse(args) {
  const ranges = { '--calc': [1, 4], '--from': [-32768, 32767], '--to': [-32768, 32767],
                   '--stride': [1, 65535], '--jobs': [1, 4096] };
  const options = { calc: new Set(), from: -32768, to: 32767, stride: 1, jobs: availableParallelism() };
  for (let i = 0; i < args.length; i += 2) {
    const range = ranges[args[i]];
    const text = args[i + 1];
    if (!range || text === undefined || !/^-?[0-9]+$/.test(text)) return null;
    const value = Number(text);
    if (value < range[0] || value > range[1]) return null;
    if (args[i] === '--calc') options.calc.add(value);
    else options[args[i].slice(2)] = value;
  }
  if (options.from > options.to) return null;
  if (options.calc.size === 0) [1, 2, 3, 4].forEach((c) => options.calc.add(c));
  return options;
}

// The work in pieces of consecutive selected N of one calculation, a few
// for each job, each the arguments of one run of the module.
function pieces(options) {
  const count = Math.floor((options.to - options.from) / options.stride) + 1;
  const size = Math.max(1, Math.ceil((count * options.calc.size) / (options.jobs * 8)));
  const list = [];
  for (const c of [...options.calc].sort()) {
    for (let first = 0; first < count; first += size) {
      const from = options.from + first * options.stride;
      const to = options.from + Math.min(count - 1, first + size - 1) * options.stride;
      list.push(['--calc', `${c}`, '--from', `${from}`, '--to', `${to}`, '--stride', `${options.stride}`, '--jobs', '1']);
    }
  }
  return list;
}

// A worker: each piece that it is sent, run with its output in a file of
// its own, sent back as text.
function serve() {
  const { module, directory } = workerData;
  const nowhere = openSync('/dev/null', 'w');
  parentPort.on('message', ({ index, args }) => {
    const path = join(directory, `${index}`);
    const out = openSync(path, 'w');
    const code = runModule(module, args, out, nowhere);
    closeSync(out);
    const text = readFileSync(path, 'latin1');
    rmSync(path);
    parentPort.postMessage({ index, code, text });
  });
}

// The pieces on the workers, their lines written in order as they come.
function run(options) {
  const module = new WebAssembly.Module(readFileSync(modulePath));
  const list = pieces(options);
  const directory = mkdtempSync(join(tmpdir(), 'domain_digest-'));
  const texts = new Array(list.length);
  const sha = createHash('sha256');
  let next = 0, written = 0, lines = 0, shown = -1;
  const total = list.reduce((sum, args) => sum + Math.floor((args[5] - args[3]) / options.stride) + 1, 0);
  const workers = [];
  const finish = (code) => {
    workers.forEach((worker) => worker.terminate());
    rmSync(directory, { recursive: true, force: true });
    if (code === 0) process.stderr.write(`\nSHA-256 ${sha.digest('hex')}\n`);
    process.exitCode = code;
  };
  const give = (worker) => { if (next < list.length) { worker.postMessage({ index: next, args: list[next] }); next += 1; } };
  for (let j = 0; j < Math.min(options.jobs, list.length); j += 1) {
    const worker = new Worker(here, { workerData: { module, directory } });
    worker.on('message', ({ index, code, text }) => {
      if (code !== 0) { process.stderr.write(`domain_digest: the module ended with ${code}\n`); finish(code); return; }
      texts[index] = text;
      for (; written < list.length && texts[written] !== undefined; written += 1) {
        process.stdout.write(texts[written], 'latin1');
        sha.update(texts[written], 'latin1');
        lines += texts[written].split('\n').length - 1;
        texts[written] = '';
      }
      const percent = Math.floor((lines * 100) / total);
      if (percent !== shown) { shown = percent; process.stderr.write(`\rdomain_digest: ${lines} of ${total} lines (${percent}%)`); }
      if (written === list.length) finish(0); else give(worker);
    });
    workers.push(worker);
    give(worker);
  }
}

if (!isMainThread) {
  serve();
} else {
  const args = process.argv.slice(2);
  const options = parse(args);
  if (options === null) {
    process.exitCode = runModule(new WebAssembly.Module(readFileSync(modulePath)), args, 1, 2);
  } else {
    run(options);
  }
}
