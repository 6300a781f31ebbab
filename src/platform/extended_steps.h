// The formatter's chain of tenths and its digit step in any extended type's
// own operations, one after another: the x87 type's way of taking them, and
// the software type's where its fast paths decline (platform/extended.h).
#pragma once

#include <cstdint>

#include "platform/extended_op.h"

namespace platform::extended_steps {

// value, value / 10, value / 100, ..., each divided from the one before,
// while they exceed limit, the i-th kept in ring[i % ringSize]: their count.
template <typename Extended>
CALCOMB_EXTENDED_OP std::int32_t tenths(Extended value, Extended limit, Extended* ring, int ringSize) {
  const Extended ten = Extended::fromInt32(10);
  std::int32_t count = 0;
  int slot = 0;  // count % ringSize, kept without a division in this hot loop
  for (Extended q = value; q > limit; q = q / ten) {
    ring[slot] = q;
    slot = slot + 1 == ringSize ? 0 : slot + 1;
    ++count;
  }
  return count;
}

// trunc(quotient - tens) as an integer, and tens := trunc(quotient) * 10.
template <typename Extended>
CALCOMB_EXTENDED_OP std::int32_t digit(Extended quotient, Extended* tens) {
  const std::int32_t result = (quotient - *tens).truncated().toInt32();
  *tens = quotient.truncated() * Extended::fromInt32(10);
  return result;
}

// The digit steps of a run (digitSteps, platform/extended.h) with the tens
// as an extended value: first(), digit(quotient, &tens), value(tens).
template <typename Extended>
struct DigitSteps {
  CALCOMB_EXTENDED_OP static Extended first() { return Extended::fromInt32(0); }
  CALCOMB_EXTENDED_OP static std::int32_t digit(Extended quotient, Extended* tens) {
    return extended_steps::digit(quotient, tens);
  }
  CALCOMB_EXTENDED_OP static Extended value(Extended tens) { return tens; }
};

}  // namespace platform::extended_steps
