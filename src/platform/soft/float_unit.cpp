#include "platform/float_unit.h"

#include "platform/soft/soft_control.h"

namespace platform {

namespace {

// The software type has nothing to compute under a reserved precision
// setting: loading one is a fault of the program, and ends it at once.
void requireSupported(std::uint16_t controlWord) {
  if (!supportsControlWord(controlWord)) __builtin_trap();
}

}  // namespace

void resetFloatUnit(std::uint16_t controlWord) {
  soft::statusFlags = 0;
  loadControlWord(controlWord);
}

void loadControlWord(std::uint16_t controlWord) {
  requireSupported(controlWord);
  soft::controlWord = controlWord & 0x1F3F;
}

std::uint16_t storeControlWord() { return soft::controlWord; }

std::uint16_t exceptionFlags() { return soft::statusFlags; }

bool supportsControlWord(std::uint16_t controlWord) { return ((controlWord >> 8) & 3) != 1; }

}  // namespace platform
