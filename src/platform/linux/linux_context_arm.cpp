#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

namespace {

// The CPSR's Thumb state bit, and its If-Then state (bits 10 to 15 and 25
// to 26), which must not carry over from the faulting instruction into the
// routine resumed.
constexpr unsigned long kThumbBit = 1ul << 5;
constexpr unsigned long kIfThenBits = 0x3Ful << 10 | 3ul << 25;

}  // namespace

Registers read(const void* context) {
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  return fromWords(machine.arm_pc, machine.arm_sp, machine.arm_fp);
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
  const auto address = reinterpret_cast<unsigned long>(routine);
  machine.arm_sp = reinterpret_cast<unsigned long>(stackTop);
  machine.arm_r0 = reinterpret_cast<unsigned long>(argument);
  machine.arm_lr = 0;  // nothing to return to
  // An odd address is Thumb code, an even one ARM code (all of ours).
  machine.arm_cpsr &= ~kIfThenBits;
  if ((address & 1) != 0) {
    machine.arm_cpsr |= kThumbBit;
  } else {
    machine.arm_cpsr &= ~kThumbBit;
  }
  machine.arm_pc = address & ~1ul;
}

}  // namespace platform::linux_context
