/*
 * Takes the pc, stack and frame pointers from a saved ucontext_t, or rewrites it in place so that
 * resuming it enters a routine on another stack.
 */
#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

Registers read(const void* context) {
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  // s0 doubles as the frame pointer, but only in code built to keep one.
  return fromWords(machine.__gregs[REG_PC], machine.__gregs[REG_SP], machine.__gregs[REG_S0]);
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
  // Stored unadjusted, so stackTop must already be 16-byte aligned, as the calling convention
  // demands at entry.
  machine.__gregs[REG_SP] = reinterpret_cast<std::uintptr_t>(stackTop);
  machine.__gregs[REG_A0] = reinterpret_cast<std::uintptr_t>(argument);
  machine.__gregs[REG_RA] = 0;  // nothing to return to
  machine.__gregs[REG_PC] = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace platform::linux_context
