// RISC-V keeps the frame pointer (s0) at the top of the frame, the caller's
// stack pointer, and the link just below it: the return address at fp - 8
// and the caller's frame pointer at fp - 16.
#include "platform/frames.h"

#include "platform/os.h"

namespace platform {

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* words[2];
  if (!readMemory(static_cast<const char*>(frame) - sizeof words, words, sizeof words)) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
}

}  // namespace platform
