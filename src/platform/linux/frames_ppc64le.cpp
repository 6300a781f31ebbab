// POWER links its frames by the back chain: the first doubleword of each
// frame is the caller's stack pointer, that is the caller's frame. A routine
// saves its return address in its caller's frame, at +16. A frame whose own
// back chain is null is the outermost one (the process's first, or the one
// callWithEmptyFrameChain makes), which stands for no frame: the walk stops
// before it, as at a null parent on the processors whose chain holds one.
#include "platform/frames.h"

#include "platform/os.h"

namespace platform {

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* parent;
  if (!readMemory(frame, &parent, sizeof parent)) return false;
  *link = {};
  if (parent == nullptr) return true;
  const void* words[3];  // the caller's back chain, CR save and LR save
  if (!readMemory(parent, words, sizeof words)) return false;
  if (words[0] != nullptr) link->parent = parent;
  link->returnAddress = words[2];
  return true;
}

}  // namespace platform
