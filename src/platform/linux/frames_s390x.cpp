// s390x links its frames by the back chain (built with -mbackchain): the
// first doubleword of each frame is the caller's stack pointer, that is the
// caller's frame. A routine saves its registers in its caller's frame, r14,
// its return address, at +112. A frame whose own back chain is null is the
// outermost one (the process's first, or the one callWithEmptyFrameChain
// makes), which stands for no frame: the walk stops before it, as at a null
// parent on the processors whose chain holds one.
#include "platform/frames.h"

#include <cstddef>

#include "platform/os.h"

namespace platform {

namespace {
constexpr std::size_t kSavedReturnAddress = 112;  // r14's place in the save area
}

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* parent;
  if (!readMemory(frame, &parent, sizeof parent)) return false;
  *link = {};
  if (parent == nullptr) return true;
  const void* backChain;
  const void* returnAddress;
  if (!readMemory(parent, &backChain, sizeof backChain) ||
      !readMemory(static_cast<const char*>(parent) + kSavedReturnAddress, &returnAddress, sizeof returnAddress)) {
    return false;
  }
  if (backChain != nullptr) link->parent = parent;
  link->returnAddress = returnAddress;
  return true;
}

}  // namespace platform
