// The registers of a signal's saved context that the exception handler reads
// and edits: one implementation per processor. Signal-safe.
#pragma once

#include <cstdint>

namespace platform::linux_context {

struct Registers {
  const void* instruction;
  std::uintptr_t stack;
  const void* frame;
};

Registers read(const void* context);

// The three as a context's words hold them, for read.
template <typename Word>
Registers fromWords(Word instruction, Word stack, Word frame) {
  return {reinterpret_cast<const void*>(instruction), static_cast<std::uintptr_t>(stack),
          reinterpret_cast<const void*>(frame)};
}

// Makes the thread go on, when the handler returns, as in a call of
// routine(argument) with the stack pointer at stackTop (16-byte aligned).
void resumeAt(void* context, const void* routine, void* stackTop, const void* argument);

}  // namespace platform::linux_context
