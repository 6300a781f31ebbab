#include "platform/cpu.h"

namespace platform {

// A prefetch never faults on this processor.
bool isPrefetchInstruction(const void*) { return false; }

}  // namespace platform
