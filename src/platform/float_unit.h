// The floating-point control state that the extended type computes under:
// exception masks, precision and rounding, in the x87 control word's layout.
#pragma once

#include <cstdint>

namespace platform {

// Clears every exception flag and loads controlWord: FNINIT, FLDCW, FWAIT on
// the x87 unit. Signal-safe.
void resetFloatUnit(std::uint16_t controlWord);

// Loads controlWord and nothing else.
void loadControlWord(std::uint16_t controlWord);

// The control word in force.
std::uint16_t storeControlWord();

// The exception flags raised and not cleared since the last reset (the low
// six bits of the status word: invalid, denormal, zero-divide, overflow,
// underflow, precision).
std::uint16_t exceptionFlags();

// Whether this implementation can compute under controlWord. The software
// type supports every rounding control and the 24-, 53- and 64-bit
// precisions, but not the reserved precision setting.
bool supportsControlWord(std::uint16_t controlWord);

}  // namespace platform
