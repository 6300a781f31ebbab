/*
 * Follows the frame-pointer chain one step by reading two adjacent words at the frame address.
 */
#include "platform/frames.h"

#include "platform/os.h"

namespace platform {

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* words[2];
  // On failure link stays unwritten, so callerFrame tests the result first.
  if (!ReadProcessMemory(frame, words, sizeof words)) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
}

const void* callerFrame(const void* frame, const void* codeAddress) {
  FrameLink link;
  return readFrameLink(frame, codeAddress, &link) ? link.parent : nullptr;
}

}  // namespace platform
