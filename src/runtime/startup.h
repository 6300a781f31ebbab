#pragma once

namespace runtime {

// Sets up the run: traps and the floating-point state first, then the
// streams. Split from programEntry so that tests can run code in a started
// runtime.
void startRuntime();

// The process entry point: starts the runtime and enters the dialogue, the
// program's outermost routine, which never returns: the run ends through
// haltProgram or a run-time error.
[[noreturn]] void programEntry(void (*dialogue)());

}  // namespace runtime
