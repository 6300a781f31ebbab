// The software type's control and status: the control word in force, the
// exception flags raised since the last reset, and the raising of an
// exception that the control word leaves unmasked.
#pragma once

#include <cstdint>

#include "platform/call_site.h"
#include "platform/extended_op.h"
#include "platform/soft/soft_bits.h"

namespace platform::soft {

// The control word in force; FNINIT's 0x037F until the run loads its own.
extern std::uint16_t controlWord;

// The flags raised since the last reset, masked or not: the status word's
// low six bits.
extern std::uint16_t statusFlags;

// Raises the first exception in flags that the control word leaves unmasked
// (invalid, denormal operand, zero-divide, overflow, underflow, precision:
// the x87 order) as if the instruction that called this had faulted.
// Returns only if the filter lets the thread go on.
[[gnu::noinline]] void raiseUnmasked(std::uint16_t flags, CallSite site = CALCOMB_CALL_SITE);

// Records the flags of one operation. Once a flag is set it stays, so a
// store is needed only the first time: the formatter's hot loops then only
// read.
CALCOMB_EXTENDED_OP void record(std::uint16_t flags) {
  if ((flags & ~statusFlags) != 0) [[unlikely]] statusFlags |= flags;
}

// Records the flags of one operation, and raises the first unmasked one.
CALCOMB_EXTENDED_OP void check(std::uint16_t flags) {
  statusFlags |= flags;
  if ((flags & ~controlWord & kAllExceptions) != 0) [[unlikely]] raiseUnmasked(flags);
}

}  // namespace platform::soft
