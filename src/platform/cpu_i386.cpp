#include "platform/cpu.h"
#include "platform/x86_prefetch.h"

namespace platform {

// No REX prefixes in 32-bit code (x86_prefetch.h).
bool isPrefetchInstruction(const void* address) { return x86::isPrefetchInstruction<false>(address); }

}  // namespace platform
