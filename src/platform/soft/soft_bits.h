// What both the exact routines and the fast paths of the software extended
// type build on: the encoding, the flags in the status word's layout, the
// wide division, and the exact conversions into the type. Depends on nothing
// above it.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/extended_bits.h"
#include "platform/extended_op.h"
#include "platform/soft/soft_u128.h"

namespace platform::soft {

using extended_bits::kBias;
inline constexpr int kMaxExponent = 0x7FFF;  // infinities and NaNs
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kLow32 = 0xFFFFFFFF;  // a 64-bit word's low half

// The exception flags, in the x87 status word's layout.
inline constexpr std::uint16_t kInvalid = 0x01;
inline constexpr std::uint16_t kDenormal = 0x02;
inline constexpr std::uint16_t kZeroDivide = 0x04;
inline constexpr std::uint16_t kOverflow = 0x08;
inline constexpr std::uint16_t kUnderflow = 0x10;
inline constexpr std::uint16_t kPrecision = 0x20;
inline constexpr std::uint16_t kAllExceptions = 0x3F;

// An extended value as the x87 stores it.
struct Bits {
  std::uint64_t significand;  // the integer bit explicit, in bit 63
  std::uint16_t signExponent;  // the sign in bit 15, the biased exponent below
};

CALCOMB_EXTENDED_OP constexpr Bits pack(bool sign, int exponent, std::uint64_t significand) {
  return {significand, static_cast<std::uint16_t>((sign ? kSignBit : 0) | exponent)};
}
CALCOMB_EXTENDED_OP constexpr bool signOf(Bits b) { return (b.signExponent & kSignBit) != 0; }
CALCOMB_EXTENDED_OP constexpr int exponentOf(Bits b) { return b.signExponent & kMaxExponent; }
CALCOMB_EXTENDED_OP constexpr Bits negated(Bits b) {
  return {b.significand, static_cast<std::uint16_t>(b.signExponent ^ kSignBit)};
}
CALCOMB_EXTENDED_OP constexpr bool isZero(Bits b) { return exponentOf(b) == 0 && b.significand == 0; }
// Finite, not denormal, with its integer bit: the common case.
CALCOMB_EXTENDED_OP constexpr bool isNormal(Bits b) {
  return static_cast<std::uint16_t>(exponentOf(b) - 1) < kMaxExponent - 1 && (b.significand & kIntegerBit) != 0;
}

// numerator / divisor for a quotient that fits 64 bits (the numerator's high
// word below the divisor), with the remainder, in 64-bit arithmetic alone: a
// long division in 32-bit digits after normalizing the divisor, each digit
// estimated from the divisor's top half and corrected at most twice.
// Checked by SoftGolden.PortableWideDivisionIsExact, and through the exact
// divide by ExtendedDifferential.ArithmeticMatchesTheX87.
CALCOMB_EXTENDED_OP constexpr std::uint64_t divideWidePortable(u128 numerator, std::uint64_t divisor,
                                                              std::uint64_t* remainder) {
  auto high = static_cast<std::uint64_t>(numerator >> 64);
  auto low = static_cast<std::uint64_t>(numerator);
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  if (shift != 0) high = high << shift | low >> (64 - shift);
  low <<= shift;
  const std::uint64_t divisorHigh = divisor >> 32;
  const std::uint64_t divisorLow = divisor & kLow32;

  // One 32-bit digit of (top:next) / divisor, top below divisor.
  auto digit = [&](std::uint64_t top, std::uint64_t next) {
    std::uint64_t q = top / divisorHigh;
    std::uint64_t r = top - q * divisorHigh;
    while (q > kLow32 || q * divisorLow > (r << 32 | next)) {
      --q;
      r += divisorHigh;
      if (r > kLow32) break;
    }
    return q;
  };
  const std::uint64_t quotientHigh = digit(high, low >> 32);
  const std::uint64_t middle = (high << 32 | low >> 32) - quotientHigh * divisor;  // exact modulo 2^64
  const std::uint64_t quotientLow = digit(middle, low & kLow32);
  *remainder = ((middle << 32 | (low & kLow32)) - quotientLow * divisor) >> shift;
  return quotientHigh << 32 | quotientLow;
}

// The same, in one instruction where the processor has one.
CALCOMB_EXTENDED_OP std::uint64_t divideWide(u128 numerator, std::uint64_t divisor, std::uint64_t* remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient;
  asm("divq %[divisor]"
      : "=a"(quotient), "=d"(*remainder)
      : "a"(static_cast<std::uint64_t>(numerator)), "d"(static_cast<std::uint64_t>(numerator >> 64)),
        [divisor] "rm"(divisor));
  return quotient;
#else
  return divideWidePortable(numerator, divisor, remainder);
#endif
}

// The 128-bit product a * b: its high word, the low one in *low. In four
// 32-bit products and 64-bit sums alone, for processors whose compilers
// would otherwise call a 128-bit routine (WebAssembly's). Checked by
// SoftGolden.PortableWideMultiplicationIsExact.
CALCOMB_EXTENDED_OP constexpr std::uint64_t multiplyWidePortable(std::uint64_t a, std::uint64_t b,
                                                                std::uint64_t* low) {
  const std::uint64_t lowLow = (a & kLow32) * (b & kLow32);
  const std::uint64_t lowHigh = (a & kLow32) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kLow32);
  const std::uint64_t highHigh = (a >> 32) * (b >> 32);
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kLow32) + (highLow & kLow32);  // below 3 * 2^32
  *low = middle << 32 | (lowLow & kLow32);
  return highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
}

// The same, in one instruction where the processor has one.
CALCOMB_EXTENDED_OP constexpr std::uint64_t multiplyWide(std::uint64_t a, std::uint64_t b, std::uint64_t* low) {
#if defined(__wasm__)
  return multiplyWidePortable(a, b, low);
#else
  const u128 product = u128{a} * b;
  *low = static_cast<std::uint64_t>(product);
  return static_cast<std::uint64_t>(product >> 64);
#endif
}

// Whole numbers are exact: no rounding, no flags. +0 for 0.
CALCOMB_EXTENDED_OP constexpr Bits fromInt32(std::int32_t value) {
  if (value == 0) return pack(false, 0, 0);
  bool sign = value < 0;
  std::uint64_t magnitude = sign ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  int shift = std::countl_zero(magnitude);
  return pack(sign, kBias + 63 - shift, magnitude << shift);
}

// Exact; subnormal doubles come out normalized, and add the denormal-operand
// flag to *flags, as the x87's load of one does. Infinities and NaNs are
// widened by their bits: a signalling NaN stays one, and raises nothing.
CALCOMB_EXTENDED_OP constexpr Bits fromDouble(std::uint64_t bits, std::uint16_t* flags) {
  if (extended_bits::isDoubleSpecial(bits)) {
    return {extended_bits::widenedSpecialSignificand(bits), extended_bits::widenedSpecialSignExponent(bits)};
  }
  bool sign = (bits >> 63) != 0;
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (exponent == 0) {
    if (fraction == 0) return pack(sign, 0, 0);
    *flags |= kDenormal;
    int shift = std::countl_zero(fraction);
    return pack(sign, kBias + 63 - 1074 - shift, fraction << shift);
  }
  return pack(sign, exponent - 1023 + kBias, kIntegerBit | (fraction << 11));
}

}  // namespace platform::soft
