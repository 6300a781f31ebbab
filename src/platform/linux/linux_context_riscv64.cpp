#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

Registers read(const void* context) {
  const unsigned long* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.__gregs;
  return {reinterpret_cast<const void*>(registers[REG_PC]), static_cast<std::uintptr_t>(registers[REG_SP]),
          reinterpret_cast<const void*>(registers[REG_S0])};
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  unsigned long* registers = static_cast<ucontext_t*>(context)->uc_mcontext.__gregs;
  registers[REG_SP] = reinterpret_cast<std::uintptr_t>(stackTop);
  registers[REG_A0] = reinterpret_cast<std::uintptr_t>(argument);
  registers[REG_RA] = 0;  // nothing to return to
  registers[REG_PC] = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace platform::linux_context
