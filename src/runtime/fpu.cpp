#include "runtime/fpu.h"

#include "platform/float_unit.h"

namespace runtime {

// Signal-safe.
void resetFpu() { platform::resetFloatUnit(fpuControlWord); }

}  // namespace runtime
