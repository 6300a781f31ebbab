#pragma once

namespace runtime {

// Sets up the run: traps and the floating-point state first, then the
// streams. Split from programEntry so that tests can run code in a started
// runtime.
void startRuntime();

// The process entry point: starts the runtime and enters the menu loop.
[[noreturn]] void programEntry();

}  // namespace runtime
