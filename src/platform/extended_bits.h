// Bit-level helpers shared by both extended types: the operations that are
// defined on the encoding itself and so need no arithmetic unit.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/extended_op.h"

namespace platform::extended_bits {

// The exponent bias of the 80-bit format: 1.0 is 3FFF:8000000000000000.
inline constexpr int kBias = 16383;

// Toward zero, exactly: clearing the significand bits below the binary point
// is what rounding by truncation gives. Whole values, infinities and NaNs
// stay as they are.
CALCOMB_EXTENDED_OP constexpr void truncate(std::uint16_t& signExponent, std::uint64_t& significand) {
  int exponent = (signExponent & 0x7FFF) - kBias;
  if (exponent >= 63) return;
  if (exponent < 0) {
    signExponent &= 0x8000;
    significand = 0;
    return;
  }
  significand &= ~std::uint64_t{0} << (63 - exponent);
}

// A whole number below 2^64 as the format holds it, exactly: 0 is +0.
CALCOMB_EXTENDED_OP constexpr void fromWhole(std::uint64_t whole, std::uint16_t& signExponent,
                                             std::uint64_t& significand) {
  if (whole == 0) {
    signExponent = 0;
    significand = 0;
    return;
  }
  const int shift = std::countl_zero(whole);
  signExponent = static_cast<std::uint16_t>(kBias + 63 - shift);
  significand = whole << shift;
}

// A whole value within a 32-bit integer's range, as that integer, exactly;
// false for any other (a fraction, 2^31 or more, an unnormal, an infinity or
// a NaN), which a type converts with its own unit and raises as that does.
CALCOMB_EXTENDED_OP constexpr bool wholeInt32(std::uint16_t signExponent, std::uint64_t significand,
                                              std::int32_t* result) {
  if ((signExponent & 0x7FFF) == 0 && significand == 0) {
    *result = 0;  // either zero
    return true;
  }
  const int power = (signExponent & 0x7FFF) - kBias;
  if (power < 0 || power > 30 || (significand >> 63) == 0 || (significand << power << 1) != 0) return false;
  const auto magnitude = static_cast<std::int32_t>(significand >> (63 - power));
  *result = (signExponent & 0x8000) != 0 ? -magnitude : magnitude;
  return true;
}

// A double's infinity or NaN, widened by its bits so that a signalling NaN
// arrives as it is instead of raising an invalid operation.
CALCOMB_EXTENDED_OP constexpr bool isDoubleSpecial(std::uint64_t bits) {
  return (bits & 0x7FF0000000000000) == 0x7FF0000000000000;
}
CALCOMB_EXTENDED_OP constexpr std::uint16_t widenedSpecialSignExponent(std::uint64_t bits) {
  return static_cast<std::uint16_t>(0x7FFF | ((bits >> 48) & 0x8000));
}
CALCOMB_EXTENDED_OP constexpr std::uint64_t widenedSpecialSignificand(std::uint64_t bits) {
  return (std::uint64_t{1} << 63) | (bits << 11);
}

}  // namespace platform::extended_bits
