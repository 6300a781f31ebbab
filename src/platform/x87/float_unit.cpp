#include "platform/float_unit.h"

#include "platform/x87/x87.h"

namespace platform {

void resetFloatUnit(std::uint16_t controlWord) {
  x87::fninit();
  x87::fldcw(controlWord);
  x87::fwait();
}

void loadControlWord(std::uint16_t controlWord) { x87::fldcw(controlWord); }

// Bit 6 is reserved and reads as 1 whatever was loaded; it is not ours.
std::uint16_t storeControlWord() { return x87::fnstcw() & ~std::uint16_t{0x40}; }

std::uint16_t exceptionFlags() { return x87::fnstsw() & 0x3F; }

bool supportsControlWord(std::uint16_t) { return true; }

}  // namespace platform
