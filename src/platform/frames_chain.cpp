// The frame link where the frame pointer points at it, as frames.h lays it
// out: the caller's frame pointer, and above it the return address. Linux on
// x86-64, i386 and AArch64, and 32-bit Windows, whose frames follow the ebp
// chain as Linux's do (x64 Windows finds its links through each routine's
// unwind data: windows/frames_windows.cpp). Only the memory read is the
// system's (os.h).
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
