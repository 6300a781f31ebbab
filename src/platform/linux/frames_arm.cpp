// Frames of ARM code on 32-bit ARM (the build compiles with -marm): a
// routine pushes its caller's fp and its return address (lr) as a pair, and
// points fp at the second, the return address; the caller's fp lies just
// below it, at fp - 4. (Thumb-2 code puts fp wherever in its frame it likes,
// which is why the build does not compile any.)
#include <cstdint>

#include "platform/frames.h"
#include "platform/os.h"

namespace platform {

bool readFrameLink(const void* frame, const void*, FrameLink* link) {
  const void* words[2];
  const auto record = reinterpret_cast<std::uintptr_t>(frame) - sizeof(void*);
  if (!readMemory(reinterpret_cast<const void*>(record), words, sizeof words)) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
}

}  // namespace platform
