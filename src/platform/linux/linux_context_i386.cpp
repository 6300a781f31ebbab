#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

Registers read(const void* context) {
  const greg_t* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
  return {reinterpret_cast<const void*>(registers[REG_EIP]), static_cast<std::uintptr_t>(registers[REG_ESP]),
          reinterpret_cast<const void*>(registers[REG_EBP])};
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  // As a call would leave it: the argument 16 bytes below the aligned top,
  // and below it the return address slot, null since there is nothing to
  // return to.
  auto top = reinterpret_cast<std::uintptr_t>(stackTop) - 16;
  *reinterpret_cast<const void**>(top) = argument;
  top -= sizeof(void*);
  *reinterpret_cast<void**>(top) = nullptr;
  registers[REG_ESP] = static_cast<greg_t>(top);
  registers[REG_EIP] = reinterpret_cast<greg_t>(routine);
}

}  // namespace platform::linux_context
