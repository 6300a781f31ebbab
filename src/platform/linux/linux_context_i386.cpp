#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

Registers read(const void* context) {
  const greg_t* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
  return fromWords(registers[REG_EIP], registers[REG_ESP], registers[REG_EBP]);
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  // As a call would leave it: the argument 16 bytes below the aligned top,
  // and below it the return address, null since there is nothing to return
  // to.
  struct Call {
    const void* returnAddress;
    const void* argument;
  };
  auto* call = reinterpret_cast<Call*>(static_cast<char*>(stackTop) - 16 - sizeof(void*));
  *call = {nullptr, argument};
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  registers[REG_ESP] = reinterpret_cast<greg_t>(call);
  registers[REG_EIP] = reinterpret_cast<greg_t>(routine);
}

}  // namespace platform::linux_context
