// Frames on 32-bit Windows: the ebp chain, as on Linux. Each frame holds its
// caller's ebp, and above it the return address; the x64 unwind data
// (frames_windows.cpp) has no counterpart here.
#include "platform/frames.h"

#include "platform/os.h"

namespace platform {

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* words[2];
  if (!readMemory(frame, words, sizeof words)) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
}

}  // namespace platform
