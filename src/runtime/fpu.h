// The floating-point state of the whole run.
#pragma once

#include <cstdint>

namespace runtime {

// Invalid operation, zero-divide and overflow trap; denormal, underflow and
// inexact do not. Operations round to a 64-bit significand, to nearest with
// ties to even; infinity control set (no effect on anything since the 80387).
inline constexpr std::uint16_t fpuControlWord = 0x1332;

// FNINIT, FLDCW fpuControlWord, then a wait: an empty register stack, no
// exception flags, and the run's control word.
void resetFpu();

}  // namespace runtime
