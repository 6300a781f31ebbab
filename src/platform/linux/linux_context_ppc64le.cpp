#include <asm/ptrace.h>
#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

// The frame is the stack pointer's, r1: it always holds the back chain,
// while r31, the frame pointer, is set a few instructions into a routine.
Registers read(const void* context) {
  const unsigned long* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gp_regs;
  return fromWords(registers[PT_NIP], registers[PT_R1], registers[PT_R1]);
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  unsigned long* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gp_regs;
  // As jumpOnStack leaves it: a frame of four doublewords below the top,
  // its back chain and LR save null, and the routine's address in r12.
  auto* frame = reinterpret_cast<std::uintptr_t*>(static_cast<char*>(stackTop) - 32);
  frame[0] = 0;
  frame[2] = 0;
  registers[PT_R1] = reinterpret_cast<std::uintptr_t>(frame);
  registers[PT_R3] = reinterpret_cast<std::uintptr_t>(argument);
  registers[PT_R12] = reinterpret_cast<std::uintptr_t>(routine);
  registers[PT_LNK] = 0;  // nothing to return to
  registers[PT_NIP] = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace platform::linux_context
