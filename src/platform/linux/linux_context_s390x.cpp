#include <cstring>
#include <ucontext.h>

#include "platform/linux/linux_context.h"

namespace platform::linux_context {

namespace {
constexpr int kFrameSize = 160;  // the back chain and the register save area
constexpr int kArgument = 2, kFramePointer = 11, kReturnAddress = 14, kStackPointer = 15;
}  // namespace

// The frame is r11's, the frame pointer: a routine sets it to its stack
// pointer once its frame is linked, and until then it is the caller's, so
// that a fault while the frame is made (a stack overflow) still has a chain
// to walk. A routine that calls none makes no frame, and sets r11 to the
// stack pointer, its caller's frame, while it runs.
Registers read(const void* context) {
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  return fromWords(machine.psw.addr, machine.gregs[kStackPointer], machine.gregs[kFramePointer]);
}

void resumeAt(void* context, const void* routine, void* stackTop, const void* argument) {
  mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
  // As jumpOnStack leaves it: a zeroed frame below the top.
  char* frame = static_cast<char*>(stackTop) - kFrameSize;
  std::memset(frame, 0, kFrameSize);
  machine.gregs[kStackPointer] = reinterpret_cast<std::uintptr_t>(frame);
  machine.gregs[kFramePointer] = reinterpret_cast<std::uintptr_t>(frame);
  machine.gregs[kArgument] = reinterpret_cast<std::uintptr_t>(argument);
  machine.gregs[kReturnAddress] = 0;  // nothing to return to
  machine.psw.addr = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace platform::linux_context
