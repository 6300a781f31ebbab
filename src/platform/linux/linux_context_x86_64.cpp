#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

Registers read(const void* context) {
  const greg_t* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
  return fromWords(registers[REG_RIP], registers[REG_RSP], registers[REG_RBP]);
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  // As a call would leave it: the return address slot, null since there is
  // nothing to return to, below a 16-byte aligned top.
  auto top = reinterpret_cast<std::uintptr_t>(stackTop) - sizeof(void*);
  *reinterpret_cast<void**>(top) = nullptr;
  registers[REG_RSP] = static_cast<greg_t>(top);
  registers[REG_RDI] = reinterpret_cast<greg_t>(argument);
  registers[REG_RIP] = reinterpret_cast<greg_t>(routine);
}

}  // namespace platform::linux_context
