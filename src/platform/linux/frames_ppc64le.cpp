// POWER links its frames by the back chain: the first doubleword of each
// frame is the caller's stack pointer, that is the caller's frame. A routine
// saves its return address in its caller's frame, at +16. A frame whose own
// back chain is null is the outermost one (the process's first, or the one
// callWithEmptyFrameChain makes), which stands for no frame: the walk stops
// before it, as at a null parent on the processors whose chain holds one.
//
// A routine that calls none keeps its return address in the link register
// alone and never fills that doubleword, which then holds whatever an
// earlier call left there, or nothing of the kind: a frame whose return
// address does not follow a branch-and-link ends the walk, as an unreadable
// one does, rather than name a place no call returns to.
#include "platform/frames.h"

#include <cstdint>

#include "platform/os.h"

namespace platform {

namespace {

// bl and bcl (opcodes 18 and 16), bcctrl and bclrl (19, extended 528 and
// 16), each with the link bit set.
bool followsCall(const void* returnAddress) {
  std::uint32_t word;
  if ((reinterpret_cast<std::uintptr_t>(returnAddress) & 3) != 0 ||
      !readMemory(static_cast<const char*>(returnAddress) - 4, &word, sizeof word) || (word & 1) == 0) {
    return false;
  }
  std::uint32_t opcode = word >> 26, extended = (word >> 1) & 0x3FF;
  return opcode == 18 || opcode == 16 || (opcode == 19 && (extended == 528 || extended == 16));
}

}  // namespace

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* parent;
  if (!readMemory(frame, &parent, sizeof parent)) return false;
  *link = {};
  if (parent == nullptr) return true;
  const void* words[3];  // the caller's back chain, CR save and LR save
  if (!readMemory(parent, words, sizeof words)) return false;
  if (words[2] != nullptr && !followsCall(words[2])) return false;
  if (words[0] != nullptr) link->parent = parent;
  link->returnAddress = words[2];
  return true;
}

}  // namespace platform
