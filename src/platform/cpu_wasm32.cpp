#include "platform/cpu.h"

namespace platform {

// The stack the program calls on lies in linear memory but is the engine's
// to switch: the routine runs on the stack at hand. It never returns, and a
// stack overflow is the engine's trap, never an exception raised here.
void jumpOnStack(void*, void (*routine)(const void*), const void* argument) {
  routine(argument);
  __builtin_unreachable();
}

// WebAssembly has no prefetch instruction.
bool isPrefetchInstruction(const void*) { return false; }

}  // namespace platform
