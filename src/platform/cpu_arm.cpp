#include "platform/cpu.h"

namespace platform {

// Prefetches (pld) never fault on 32-bit ARM.
bool isPrefetchInstruction(const void*) { return false; }

}  // namespace platform
