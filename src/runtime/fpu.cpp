#include "runtime/fpu.h"

#include "platform/x87.h"

namespace runtime {

// Signal-safe.
void resetFpu() {
  platform::x87::fninit();
  platform::x87::fldcw(fpuControlWord);
  platform::x87::fwait();
}

}  // namespace runtime
