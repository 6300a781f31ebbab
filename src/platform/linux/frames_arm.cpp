// Frames of ARM code on 32-bit ARM (the build compiles with -marm): a
// routine pushes its caller's fp and its return address (lr) as a pair, and
// points fp at the second, the return address; the caller's fp lies just
// below it, at fp - 4. (Thumb-2 code puts fp wherever in its frame it likes,
// which is why the build does not compile any.)
//
// A routine that calls none keeps its return address in lr alone: it pushes
// the caller's fp by itself and points fp at it, so the word at fp is its
// caller's frame, not a return address, and the one at fp - 4 is whatever
// lies below. A frame whose return address does not follow a call ends the
// walk, as an unreadable one does, rather than name a place no call returns
// to. A return into Thumb code (an odd address: the C library's own
// routines) ends it too, its frames being laid out otherwise.
#include <cstdint>

#include "platform/frames.h"
#include "platform/os.h"

namespace platform {

namespace {

// bl (a condition other than 1111, then 1011), blx to an immediate (1111101
// on top) and blx to a register, each in ARM code.
bool followsCall(const void* returnAddress) {
  std::uint32_t word;
  if ((reinterpret_cast<std::uintptr_t>(returnAddress) & 3) != 0 ||
      !readMemory(static_cast<const char*>(returnAddress) - 4, &word, sizeof word)) {
    return false;
  }
  bool unconditional = (word >> 28) == 0xF;
  if (unconditional) return (word >> 25) == 0x7D;
  return (word & 0x0F000000) == 0x0B000000 || (word & 0x0FFFFFF0) == 0x012FFF30;
}

}  // namespace

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* words[2];
  const auto record = reinterpret_cast<std::uintptr_t>(frame) - sizeof(void*);
  if (!readMemory(reinterpret_cast<const void*>(record), words, sizeof words)) return false;
  if (words[1] != nullptr && !followsCall(words[1])) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
}

}  // namespace platform
