/*
 * Takes the program counter, stack pointer and frame pointer (x29) from a signal's saved context,
 * and edits that context to redirect the thread.
 */
#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

Registers read(const void* context) {
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  return fromWords(machine.pc, machine.sp, machine.regs[29]);
}

// x29 keeps its interrupted value, so a frame record pushed by routine links to the interrupted
// frame.
void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
  machine.sp = reinterpret_cast<std::uintptr_t>(stackTop);
  machine.regs[0] = reinterpret_cast<std::uintptr_t>(argument);
  machine.regs[30] = 0;  // the link register: nothing to return to
  machine.pc = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace platform::linux_context
