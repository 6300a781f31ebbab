// The hosts' reading of the engines' stack traces and trap messages, as
// V8 (Chromium, Node), SpiderMonkey (Firefox) and JavaScriptCore (Safari)
// word them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { exceptionOf, innermostFrame, trapOffset } from '../../web/engine.mjs';

// A module of three imported and four defined functions, as the finishing
// step describes it.
const kStarts = { imported: 3, fallback: 0x300, bodies: [0x100, 0x180, 0x200, 0x280] };

test('the innermost WebAssembly frame, with its offset where the engine writes one', () => {
  const v8 = [
    'RuntimeError: unreachable',
    '    at dialogue::menuLoop() (wasm://wasm/0a1b2c3d:wasm-function[81]:0xdec3)',
    '    at wasm://wasm/0a1b2c3d:wasm-function[7]:0x1f2',
    '    at WASI.start (node:wasi:136:7)',
  ].join('\n');
  assert.deepEqual(innermostFrame(v8), { offset: 0xdec3 });
  const spiderMonkey = 'start@http://h/page.mjs:9:3\n@http://h/calcomb.wasm:wasm-function[81]:0xdec3\n';
  assert.deepEqual(innermostFrame(spiderMonkey), { offset: 0xdec3 });
  // JavaScriptCore names the function, with or without its name, and no offset.
  assert.deepEqual(innermostFrame('dialogue::menuLoop()@<?>:wasm-function[81]\n_start@<?>:wasm-function[9]'),
                   { functionIndex: 81 });
  assert.deepEqual(innermostFrame('<?>.wasm-function[81]@[wasm code]'), { functionIndex: 81 });
  assert.equal(innermostFrame('run@http://h/page.mjs:1:1'), null);
  assert.equal(innermostFrame(undefined), null);
});

test('a trap is placed at its offset, else its function, else the fallback, never at 0', () => {
  assert.equal(trapOffset('at wasm-function[4]:0x1a2', kStarts), 0x1a2);
  assert.equal(trapOffset('f@<?>:wasm-function[4]', kStarts), 0x180);  // index 4 is the second defined
  assert.equal(trapOffset('f@<?>:wasm-function[6]', kStarts), 0x280);
  for (const stack of ['f@<?>:wasm-function[1]', 'f@<?>:wasm-function[99]', 'no frame', undefined]) {
    assert.equal(trapOffset(stack, kStarts), 0x300, String(stack));
  }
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
    assert.deepEqual(exceptionOf(error, 1048576, kStarts), { code, offset: 0x2a }, message);
  }
});

test('a stack pointer below the bottom is the stack running out, whatever the message', () => {
  const error = { message: 'memory access out of bounds', stack: 'at wasm-function[17]:0x162a' };
  assert.deepEqual(exceptionOf(error, -496, kStarts), { code: 0xc00000fd, offset: 0x162a });
});
