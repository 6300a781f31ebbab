// What the hosts of the calcomb module share, under Node and in the page:
// the call site a report names, and the engine's own traps turned into the
// processor exceptions that the program's exception table knows.

// The byte offsets in the module of the WebAssembly frames of a stack trace,
// innermost first, as V8 and SpiderMonkey write them
// ("wasm-function[12]:0x1a2b"). An engine that writes none gives none.
export function wasmOffsets(stack) {
  const offsets = [];
  for (const line of String(stack ?? '').split('\n')) {
    const found = /wasm-function\[\d+\]:0x([0-9a-fA-F]+)/.exec(line);
    if (found) offsets.push(parseInt(found[1], 16));
  }
  return offsets;
}

// The import calcomb.call_site: the offset of the call that entered the
// routine asking, which is the second WebAssembly frame here (the first is
// the routine itself, at its call of this import).
export function callSite() {
  const limit = Error.stackTraceLimit;
  Error.stackTraceLimit = 16;
  const stack = new Error().stack;
  Error.stackTraceLimit = limit;
  return wasmOffsets(stack)[1] ?? 0;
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

// The exception an engine trap stands for, and where the module was: the
// innermost WebAssembly frame. A stack pointer below the stack's bottom
// (the stack lies first in memory) is the stack running out, whatever the
// engine called it.
export function exceptionOf(error, stackPointer) {
  let code = kUnknownFault;
  for (const [words, trapCode] of kTraps) {
    if (words.test(String(error?.message))) {
      code = trapCode;
      break;
    }
  }
  if (stackPointer < 0) code = kStackOverflow;
  return { code: code >>> 0, offset: wasmOffsets(error?.stack)[0] ?? 0 };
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
export function reportEngineTrap(instance, error, stackTop) {
  const stackPointer = instance.exports.__stack_pointer;
  const { code, offset } = exceptionOf(error, stackPointer.value);
  stackPointer.value = stackTop;
  try {
    instance.exports.calcomb_exception(code, offset);
  } catch (exit) {
    if (exit instanceof ProcessExit) return exit.code;
    throw exit;
  }
  return code & 0xff;  // not reached: the module ends the run itself
}
