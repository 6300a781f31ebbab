#include "platform/cpu.h"
#include "platform/x86_prefetch.h"

namespace platform {

// REX prefixes among the prefixes (x86_prefetch.h).
bool isPrefetchInstruction(const void* address) { return x86::isPrefetchInstruction<true>(address); }

}  // namespace platform
