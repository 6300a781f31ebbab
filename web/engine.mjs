// What the hosts of the calcomb module share, under Node and in the page:
// where an engine trap happened, and the engine's own traps turned into the
// processor exceptions that the program's exception table knows.

// The import calcomb.call_site never runs: the module's finishing step
// turns each call of it into the constant the report gives. A module that
// calls it was not finished.
export function unfinishedCallSite() {
  throw new Error('calcomb.wasm was not finished: its call sites are still calls (tools/wasm-finish)');
}

// Where each function of the module begins, from the section the finishing
// step writes: the count of imported functions, the place for a trap that
// names no function, and each defined function's body start.
export function functionStarts(module) {
  const [section] = WebAssembly.Module.customSections(module, 'calcomb.functions');
  const starts = { imported: 0, fallback: 0, bodies: [] };
  if (!section) return starts;
  const bytes = new Uint8Array(section);
  let at = 0;
  const unsigned = () => {
    let value = 0;
    let shift = 0;
    for (;;) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
      if ((byte & 0x80) === 0 || at >= bytes.length) return value;
    }
  };
  starts.imported = unsigned();
  starts.fallback = unsigned();
  for (let count = unsigned(); count > 0; --count) starts.bodies.push(unsigned());
  return starts;
}

// The innermost WebAssembly frame of a stack trace: V8 and SpiderMonkey
// write the byte offset in the module ("wasm-function[12]:0x1a2b"),
// JavaScriptCore only the function ("wasm-function[12]"). Null when there
// is none.
export function innermostFrame(stack) {
  for (const line of String(stack ?? '').split('\n')) {
    const found = /wasm-function\[(\d+)\](?::0x([0-9a-fA-F]+))?/.exec(line);
    if (found) {
      return found[2] !== undefined ? { offset: parseInt(found[2], 16) } : { functionIndex: Number(found[1]) };
    }
  }
  return null;
}

// Where a trap happened, never 0: the offset the engine gives; else the
// start of the function it names; else the section's fallback place.
export function trapOffset(stack, starts) {
  const frame = innermostFrame(stack);
  if (frame?.offset) return frame.offset;
  const body = frame ? starts.bodies[frame.functionIndex - starts.imported] : undefined;
  return body ?? starts.fallback;
}

// Processor exception codes, as the program's exception table keys them.
const kAccessViolation = 0xc0000005;
const kIllegalInstruction = 0xc000001d;
const kFloatInvalidOperation = 0xc0000090;
const kIntegerDivideByZero = 0xc0000094;
const kIntegerOverflow = 0xc0000095;
const kStackOverflow = 0xc00000fd;
const kUnknownFault = 0xe0000000;  // error severity, no row of its own

// The engines' words for their traps (V8, SpiderMonkey, JavaScriptCore).
// The first that matches counts: a conversion "out of bounds" is no access.
const kTraps = [
  [/call stack|too much recursion/i, kStackOverflow],
  [/unrepresentable in integer|conversion to integer|trunc/i, kFloatInvalidOperation],
  [/out of bounds|index out of/i, kAccessViolation],
  [/unreachable/i, kIllegalInstruction],
  [/divide by zero|division by zero|remainder by zero/i, kIntegerDivideByZero],
  [/overflow|unrepresentable/i, kIntegerOverflow],
];

// Whether error is a trap of the engine running the module, rather than a
// fault of the host itself.
export function isEngineTrap(error) {
  return error instanceof WebAssembly.RuntimeError || error instanceof RangeError ||
         error?.name === 'InternalError';
}

// The exception an engine trap stands for, and where the module was (see
// trapOffset). A stack pointer below the stack's bottom (the stack lies
// first in memory) is the stack running out, whatever the engine called it.
export function exceptionOf(error, stackPointer, starts) {
  let code = kUnknownFault;
  for (const [words, trapCode] of kTraps) {
    if (words.test(String(error?.message))) {
      code = trapCode;
      break;
    }
  }
  if (stackPointer < 0) code = kStackOverflow;
  return { code: code >>> 0, offset: trapOffset(error?.stack, starts) };
}

// Thrown by the hosts' proc_exit, to leave the module at once.
export class ProcessExit extends Error {
  constructor(code) {
    super(`exit ${code}`);
    this.code = code;
  }
}

// After an engine trap: the exception goes in through the module's own
// filter, table and report, on a fresh stack, and ends the run there.
// Returns the exit code.
export function reportEngineTrap(module, instance, error, stackTop) {
  const stackPointer = instance.exports.__stack_pointer;
  const { code, offset } = exceptionOf(error, stackPointer.value, functionStarts(module));
  stackPointer.value = stackTop;
  try {
    instance.exports.calcomb_exception(code, offset);
  } catch (exit) {
    if (exit instanceof ProcessExit) return exit.code;
    throw exit;
  }
  return code & 0xff;  // not reached: the module ends the run itself
}

// A run of the module to its end, as both hosts run it: run() starts the
// program (and, in the page, winds it up again after each wait) and gives
// its exit code, or null when the page interrupted it. A proc_exit ends it
// with the program's code; an engine trap, through the module's own report
// (reportEngineTrap), after trapped() has let the host forget the state the
// trap cut short. The stack's top is taken before the program starts.
export async function runToExit(module, instance, run, trapped = () => {}) {
  const stackTop = instance.exports.__stack_pointer.value;
  try {
    return await run();
  } catch (error) {
    if (error instanceof ProcessExit) return error.code;
    if (!isEngineTrap(error)) throw error;
    trapped();
    return reportEngineTrap(module, instance, error, stackTop);
  }
}
