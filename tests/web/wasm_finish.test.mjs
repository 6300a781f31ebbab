// The module's finishing step on small modules made here: each tagged call
// of calcomb.call_site becomes the constant of its own offset, the module
// stays valid and no larger but for the section at its end, and a call
// without its tag stops the build instead of giving a wrong address.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { functionStarts, trapOffset, unfinishedCallSite } from '../../web/engine.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const finish = join(root, 'tools/wasm-finish');
const address = join(root, 'tools/wasm-address');

const leb = (value) => {
  const out = [];
  do {
    let byte = value & 0x7f;
    value >>>= 7;
    if (value !== 0) byte |= 0x80;
    out.push(byte);
  } while (value !== 0);
  return out;
};
const text = (s) => [...leb(s.length), ...Buffer.from(s)];
const section = (id, contents) => [id, ...leb(contents.length), ...contents];
const kTag = [0x41, 0x8d, 0x80, 0x80, 0x80, 0x04];  // i32.const 0x40000000 + 13, in five bytes
const kCallSite = [0x10, 0x00];                    // call of import 0

// Imports calcomb.call_site (i32) -> i32 and a host function () -> ();
// defines ()-> i32 functions with the given bodies (instructions, without
// the final end), exported as f0, f1, ...
function moduleWith(bodies) {
  const types = section(1, [2, 0x60, 1, 0x7f, 1, 0x7f, 0x60, 0, 1, 0x7f]);
  const imports = section(2, [1, ...text('calcomb'), ...text('call_site'), 0, 0]);
  const functions = section(3, [bodies.length, ...bodies.map(() => 1)]);
  const exports = section(7, [bodies.length, ...bodies.flatMap((_, i) => [...text(`f${i}`), 0, i + 1])]);
  const code = section(10, [bodies.length, ...bodies.flatMap((body) => {
    const withEnd = [0, ...body, 0x0b];  // no locals
    return [...leb(withEnd.length), ...withEnd];
  })]);
  return Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, ...types, ...imports, ...functions, ...exports, ...code]);
}

function finished(bytes) {
  const work = mkdtempSync(join(tmpdir(), 'calcomb-finish-'));
  try {
    const path = join(work, 'm.wasm');
    writeFileSync(path, bytes);
    const run = spawnSync('node', [finish, path], { encoding: 'utf8' });
    return { status: run.status, stderr: run.stderr, bytes: readFileSync(path), path, work };
  } catch (error) {
    rmSync(work, { recursive: true, force: true });
    throw error;
  }
}

test('each tagged call becomes its own offset, in place', async () => {
  const bodies = [
    [...kTag, ...kCallSite],
    [0x41, 0x05, 0x1a, ...kTag, ...kCallSite],  // i32.const 5, drop, then the site
    [...kTag, ...kCallSite, 0x1a, 0x41, 0x2a],  // the site's value dropped, 42
  ];
  const original = moduleWith(bodies);
  const result = finished(original);
  try {
    assert.equal(result.status, 0, result.stderr);
    const { instance, module } = await WebAssembly.instantiate(result.bytes, {
      calcomb: { call_site: unfinishedCallSite },
    });
    // Nothing before the new section moved: the old bytes but at the sites.
    const changed = [];
    for (let i = 0; i < original.length; ++i) if (original[i] !== result.bytes[i]) changed.push(i);
    const sites = [instance.exports.f0(), instance.exports.f1()];
    assert.equal(instance.exports.f2(), 42);  // nothing left that calls the import
    for (const site of sites) {
      assert.deepEqual(original.subarray(site, site + 6), Buffer.from(kTag));
      assert.deepEqual([...result.bytes.subarray(site + 6, site + 8)], [0x01, 0x01]);  // nop, nop
    }
    const tags = [];
    for (let at = original.indexOf(Buffer.from(kTag)); at !== -1; at = original.indexOf(Buffer.from(kTag), at + 1)) {
      tags.push(at);
    }
    assert.equal(tags.length, 3);
    assert.deepEqual(sites, tags.slice(0, 2));
    assert.ok(changed.length > 0 && changed.every((at) => tags.some((tag) => at >= tag && at < tag + 8)));
    // wasm-address names the function each constant lies in.
    const named = execFileSync('node', [address, result.path, ...sites.map((s) => s.toString(16))], {
      encoding: 'utf8',
    });
    assert.match(named, /: function 1 \(/);
    assert.match(named, /: function 2 \(/);
    // The section places a trap by the function an engine names.
    const starts = functionStarts(module);
    assert.equal(starts.imported, 1);
    assert.equal(starts.bodies.length, 3);
    assert.equal(trapOffset('f@<?>:wasm-function[2]', starts), starts.bodies[1]);
    assert.ok(sites[1] > starts.bodies[1] && sites[1] < starts.bodies[2]);
  } finally {
    rmSync(result.work, { recursive: true, force: true });
  }
});

test('a call without its tag, or a module finished twice, stops the build', () => {
  for (const body of [[0x41, 0x07, ...kCallSite], [0x41, 0x8d, 0x80, 0x80, 0x80, 0x00, 0x10, 0x00]]) {
    const result = finished(moduleWith([body]));
    rmSync(result.work, { recursive: true, force: true });
    assert.equal(result.status, 1);
    assert.match(result.stderr, /without its tag/);
  }
  const once = finished(moduleWith([[...kTag, ...kCallSite]]));
  const twice = finished(once.bytes);
  rmSync(once.work, { recursive: true, force: true });
  rmSync(twice.work, { recursive: true, force: true });
  assert.equal(twice.status, 1);
  assert.match(twice.stderr, /finished already/);
});
