// The hosts' reading of the engines' stack traces and trap messages, as
// V8 (Chromium, Node), SpiderMonkey (Firefox) and JavaScriptCore (Safari)
// word them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { exceptionOf, wasmOffsets } from '../../web/engine.mjs';

test('offsets of the WebAssembly frames, innermost first', () => {
  const v8 = [
    'Error',
    '    at callSite (file:///x/engine.mjs:22:17)',
    '    at platform::wasi::callSite() (wasm://wasm/0a1b2c3d:wasm-function[7]:0x1f2)',
    '    at wasm://wasm/0a1b2c3d:wasm-function[81]:0xdec3',
    '    at WASI.start (node:wasi:136:7)',
  ].join('\n');
  assert.deepEqual(wasmOffsets(v8), [0x1f2, 0xdec3]);
  const spiderMonkey = 'callSite@http://h/engine.mjs:22:17\n@http://h/calcomb.wasm:wasm-function[81]:0xdec3\n';
  assert.deepEqual(wasmOffsets(spiderMonkey), [0xdec3]);
  assert.deepEqual(wasmOffsets('<?>.wasm-function[81]@[wasm code]'), []);  // no offsets written
  assert.deepEqual(wasmOffsets(undefined), []);
});

test('engine traps as the exceptions the program table knows', () => {
  const cases = [
    ['memory access out of bounds', 0xc0000005],           // V8
    ['index out of bounds', 0xc0000005],                   // SpiderMonkey
    ['Out of bounds memory access', 0xc0000005],           // JavaScriptCore
    ['unreachable', 0xc000001d],
    ['unreachable executed', 0xc000001d],
    ['Unreachable code should not be executed', 0xc000001d],
    ['divide by zero', 0xc0000094],
    ['integer divide by zero', 0xc0000094],
    ['Division by zero', 0xc0000094],
    ['divide result unrepresentable', 0xc0000095],
    ['integer overflow', 0xc0000095],
    ['float unrepresentable in integer range', 0xc0000090],
    ['invalid conversion to integer', 0xc0000090],
    ['Out of bounds Trunc operation', 0xc0000090],
    ['Maximum call stack size exceeded', 0xc00000fd],
    ['too much recursion', 0xc00000fd],
    ['something new', 0xe0000000],
  ];
  for (const [message, code] of cases) {
    const error = { message, stack: `RuntimeError: ${message}\n    at wasm://wasm/1:wasm-function[3]:0x2a` };
    assert.deepEqual(exceptionOf(error, 1048576), { code, offset: 0x2a }, message);
  }
});

test('a stack pointer below the bottom is the stack running out, whatever the message', () => {
  const error = { message: 'memory access out of bounds', stack: 'at wasm-function[17]:0x162a' };
  assert.deepEqual(exceptionOf(error, -496), { code: 0xc00000fd, offset: 0x162a });
});
