// WebAssembly keeps its return addresses out of reach of the program: there
// is no frame chain to walk, and every walk ends at once.
#include "platform/frames.h"

namespace platform {

bool readFrameLink(const void*, const void*, FrameLink*) { return false; }

// Every chain is empty already.
void callWithEmptyFrameChain(void (*routine)()) {
  routine();
  __builtin_unreachable();
}

}  // namespace platform
