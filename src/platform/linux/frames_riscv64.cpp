// RISC-V keeps the frame pointer (s0) at the top of the frame, the caller's
// stack pointer, and the link just below it: the return address at fp - 8
// and the caller's frame pointer at fp - 16.
//
// A routine that calls none keeps its return address in ra alone, and its
// frame holds the caller's frame pointer at fp - 8: a frame whose return
// address does not follow a call ends the walk, as an unreadable one does,
// rather than name a place no call returns to.
#include "platform/frames.h"

#include <cstdint>

#include "platform/os.h"

namespace platform {

namespace {

// jal or jalr that links ra (four bytes), or c.jalr (two).
bool followsCall(const void* returnAddress) {
  const char* after = static_cast<const char*>(returnAddress);
  if ((reinterpret_cast<std::uintptr_t>(after) & 1) != 0) return false;
  std::uint16_t half;
  if (readMemory(after - 2, &half, sizeof half) && (half & 0xF07F) == 0x9002 && ((half >> 7) & 0x1F) != 0) {
    return true;
  }
  std::uint32_t word;
  if (!readMemory(after - 4, &word, sizeof word) || ((word >> 7) & 0x1F) != 1) return false;
  return (word & 0x7F) == 0x6F || (word & 0x707F) == 0x67;
}

}  // namespace

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* words[2];
  if (!readMemory(static_cast<const char*>(frame) - sizeof words, words, sizeof words)) return false;
  if (words[1] != nullptr && !followsCall(words[1])) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
}

}  // namespace platform
