#include "platform/cpu.h"

namespace platform {

// Prefetches never fault on AArch64.
bool isPrefetchInstruction(const void*) { return false; }

}  // namespace platform
