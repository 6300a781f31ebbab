// Fast paths of the software extended type for the common case, inline:
// normal operands and a normal result under 64-bit nearest-even rounding with
// inexact masked, where no exception but inexact can arise. They compute
// exactly what the exact routines compute, and add kPrecision to *flags when
// the result is inexact; each answers false where it does not apply, and the
// exact routine takes over. The formatter's chain of tenths has its own in
// soft_tenths.h, the dialogue's products theirs in soft_products.h. Each is
// checked against its exact routine, bits and flags, on every build with
// the software type (the WebAssembly module's included) by the fast layer's
// checks (tests/platform/fast_layer_checks.h, one per path, named below),
// and against the x87, on operands that favour the edges, by
// ExtendedDifferential.ArithmeticMatchesTheX87 and
// ConversionsAndComparisonsMatchTheX87.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/extended_op.h"
#include "platform/soft/soft_bits.h"
#include "platform/soft/soft_control.h"

namespace platform::soft::fast {

// Ten is 1.25 * 2^3: its significand is 1.25 * 2^63. A significand s from
// there on divides by ten as 0.8s (times 2^-3); below it, as 1.6s (times
// 2^-4), since 1.6s would need 65 bits from there on.
inline constexpr std::uint64_t kLarge = 0xA000000000000000;

CALCOMB_EXTENDED_OP bool nearestEven64() { return (controlWord & 0x0F20) == 0x0320; }

// kPrecision or 0, without a branch.
CALCOMB_EXTENDED_OP std::uint16_t inexactIf(bool inexact) {
  static_assert(kPrecision == 1 << 5);
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(inexact) << 5);
}

// The two roundings, each written once: high:low (bit 63 of high set) to 64
// bits, and a 64-bit significand to a double's 53, both to nearest, ties to
// even. A carry out of the kept bits leaves them a power of two, one binade
// up: *exponent is one more. The bits that drop tell whether it is inexact.
CALCOMB_EXTENDED_OP std::uint64_t roundTo64(std::uint64_t high, std::uint64_t low, int* exponent) {
  constexpr std::uint64_t kTie = std::uint64_t{1} << 63;  // half a unit of high, in low
  // In a carry, not branches: which way a product or a sum rounds cannot be
  // predicted (the formatter's products by ten take this every digit).
  // low + kTie - 1 carries out of 64 bits exactly when low is above the
  // tie, and with high's last bit added, at the tie when high is odd: one
  // addition where two comparisons stood, on the product by ten's
  // dependent path. Checked with every path that rounds here by the fast
  // layer's checks MultiplyByTen, Multiply, Add, Divide and Products
  // (tests/platform/fast_layer_checks.h), ties included.
  std::uint64_t ignored;
  const bool up = __builtin_add_overflow(low, (kTie - 1) + (high & 1), &ignored);
  if (__builtin_add_overflow(high, static_cast<std::uint64_t>(up), &high)) [[unlikely]] {
    high = kIntegerBit;
    ++*exponent;
  }
  return high;
}
// The 53 bits come back with the integer bit in bit 52, or, after a carry,
// bit 53 alone, which leaves the fraction's bits zero.
inline constexpr std::uint64_t kDroppedFor53 = 0x7FF;  // the 11 bits below a double's 53
CALCOMB_EXTENDED_OP std::uint64_t roundTo53(std::uint64_t significand, int* exponent) {
  constexpr std::uint64_t kTie = 0x400;  // half a unit of the 53 bits, in the 11 that drop
  std::uint64_t kept = significand >> 11;
  const std::uint64_t dropped = significand & kDroppedFor53;
  kept += static_cast<std::uint64_t>(dropped > kTie || (dropped == kTie && (kept & 1) != 0));
  *exponent += static_cast<int>(kept >> 53);
  return kept;
}

// A normal double's bits: the sign, the biased exponent (1 to 0x7FE) and the
// fraction, the low 52 of the 53 bits kept.
CALCOMB_EXTENDED_OP std::uint64_t packDouble(bool sign, int exponent, std::uint64_t kept) {
  return (static_cast<std::uint64_t>(sign) << 63) | (static_cast<std::uint64_t>(exponent) << 52) |
         (kept & ((std::uint64_t{1} << 52) - 1));
}

// Rounds high:low (bit 63 of high set) to 64 bits; false when the result
// leaves the normal range.
CALCOMB_EXTENDED_OP bool roundNormal(bool sign, int exponent, std::uint64_t high, std::uint64_t low, Bits* result,
                                     std::uint16_t* flags) {
  const std::uint64_t rounded = roundTo64(high, low, &exponent);
  if (exponent < 1 || exponent >= kMaxExponent) return false;
  *result = pack(sign, exponent, rounded);
  *flags |= inexactIf(low != 0);
  return true;
}

CALCOMB_EXTENDED_OP bool isTen(Bits b) { return b.signExponent == kBias + 3 && b.significand == kLarge; }

// By ten exactly, the formatter's digit steps: the significand times 1.25 is
// itself plus a quarter of itself, two bits below the last; when that carries
// out of 64 bits, one more bit drops. The 66 bits, as high:low, are rounded
// by roundTo64 as any product is. No branch but the rare carry of the
// rounding: which case a step is in cannot be predicted. Where a is normal
// and the caller has seen nearestEven64. Checked against the exact product
// by the fast layer's check MultiplyByTen (tests/platform/fast_layer_checks.h).
CALCOMB_EXTENDED_OP bool multiplyByTen(Bits a, Bits* result, std::uint16_t* flags) {
  int exponent = exponentOf(a);
  if (exponent > kMaxExponent - 6) return false;  // the result, even rounded up, stays finite
  std::uint64_t sum;
  const bool carry = __builtin_add_overflow(a.significand, a.significand >> 2, &sum);
  const std::uint64_t quarters = a.significand << 62;  // the two bits below sum's last, in low's top
  const std::uint64_t high = carry ? (kIntegerBit | sum >> 1) : sum;
  const std::uint64_t low = carry ? (sum << 63 | quarters >> 1) : quarters;
  exponent += 3 + static_cast<int>(carry);
  const std::uint64_t rounded = roundTo64(high, low, &exponent);
  *result = pack(signOf(a), exponent, rounded);
  *flags |= inexactIf(low != 0);
  return true;
}

CALCOMB_EXTENDED_OP bool multiply(Bits a, Bits b, Bits* result, std::uint16_t* flags) {
  if (!nearestEven64()) return false;
  if ((isZero(a) && isNormal(b)) || (isNormal(a) && isZero(b))) {
    *result = pack(signOf(a) != signOf(b), 0, 0);
    return true;
  }
  if (!isNormal(a) || !isNormal(b)) return false;
  std::uint64_t low;
  std::uint64_t high = multiplyWide(a.significand, b.significand, &low);
  int exponent = exponentOf(a) + exponentOf(b) - kBias + 1;
  if ((high >> 63) == 0) {
    high = high << 1 | low >> 63;
    low <<= 1;
    --exponent;
  }
  return roundNormal(signOf(a) != signOf(b), exponent, high, low, result, flags);
}

// The sums that are exact without any shift, inline wherever a sum
// stands: with a zero, and the formatter's steps, a value less its whole
// part or a quotient less the digits before it, two normal operands of one
// binade and (once b is negated for a difference) opposite signs. False
// for any other, which `add` below takes.
CALCOMB_EXTENDED_OP bool addExactly(Bits a, Bits b, bool negate, Bits* result) {
  if (!nearestEven64()) return false;
  if (isNormal(a) && isZero(b)) {  // exact, and already rounded
    *result = a;
    return true;
  }
  if (isZero(a) && isNormal(b)) {
    *result = negate ? negated(b) : b;
    return true;
  }
  if (!isNormal(a) || !isNormal(b) || exponentOf(a) != exponentOf(b) || (signOf(a) != signOf(b)) == negate) {
    return false;
  }
  const bool aLarger = a.significand >= b.significand;
  const std::uint64_t difference = aLarger ? a.significand - b.significand : b.significand - a.significand;
  if (difference == 0) {
    *result = pack(false, 0, 0);  // +0 to nearest
    return true;
  }
  const int shift = std::countl_zero(difference);
  if (exponentOf(a) - shift < 1) return false;
  *result = pack(aLarger ? signOf(a) : signOf(b) != negate, exponentOf(a) - shift, difference << shift);
  return true;
}

// a + b, or a - b with negate, for the sums that addExactly leaves: any
// whose exact result fits 128 bits, when the exponents are less than 64
// apart. The type tries addExactly inline first and this out of line, each
// once.
CALCOMB_EXTENDED_OP bool addRounded(Bits a, Bits b, bool negate, Bits* result, std::uint16_t* flags) {
  if (!nearestEven64() || !isNormal(a) || !isNormal(b)) return false;
  if (negate) b = negated(b);
  if (exponentOf(a) < exponentOf(b) || (exponentOf(a) == exponentOf(b) && a.significand < b.significand)) {
    Bits larger = b;
    b = a;
    a = larger;
  }
  const int distance = exponentOf(a) - exponentOf(b);
  if (distance >= 64) return false;
  // a * 2^63 and b * 2^(63 - distance) in two words each, and their sum or
  // difference: in 64-bit words, since a 128-bit shift by a variable
  // distance is a routine call on 32-bit processors (WebAssembly's).
  const std::uint64_t largeHigh = a.significand >> 1;
  const std::uint64_t largeLow = a.significand << 63;
  const std::uint64_t smallHigh = (b.significand >> distance) >> 1;
  const std::uint64_t smallLow = b.significand << (63 - distance);
  std::uint64_t high;
  std::uint64_t low;
  if (signOf(a) == signOf(b)) {
    low = largeLow + smallLow;
    high = largeHigh + smallHigh + static_cast<std::uint64_t>(low < largeLow);
  } else {
    low = largeLow - smallLow;
    high = largeHigh - smallHigh - static_cast<std::uint64_t>(largeLow < smallLow);
  }
  if ((high | low) == 0) {
    *result = pack(false, 0, 0);  // exact cancellation: +0 to nearest
    return true;
  }
  const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
  if (shift >= 64) {
    high = low << (shift - 64);
    low = 0;
  } else if (shift > 0) {
    high = high << shift | low >> (64 - shift);
    low <<= shift;
  }
  return roundNormal(signOf(a), exponentOf(a) + 1 - shift, high, low, result, flags);
}

// By ten exactly, the formatter's chain of divisions: the quotient's
// significand is the dividend's times 1.6 (or 0.8, to keep 64 bits), and
// those fractions times 2^128 are multiplied in exactly enough for the
// rounding: the fraction of a fifth is 0, .2, .4, .6 or .8, never a tie, and
// the error of the product stays below 2^-63 of a unit. So the fraction's
// word is 0 exactly when the significand is a multiple of five and the
// quotient exact (the constants' excess, 0.2 s or 0.4 s, stays in the word
// below), and at least a fifth of 2^64 otherwise. On the significand alone:
// returns how far the exponent drops (3 or 4). Both forms are checked
// against the exact quotient on every build by the fast layer's check
// DivideByTen (tests/platform/fast_layer_checks.h), and against the x87 by
// ExtendedDifferential.ArithmeticMatchesTheX87.
CALCOMB_EXTENDED_OP int tenthByProducts(std::uint64_t significand, std::uint64_t* quotient, bool* inexact) {
  const bool large = significand >= kLarge;
  // 0.8 and 0.6 times 2^128, rounded up.
  const std::uint64_t high = large ? 0xCCCCCCCCCCCCCCCC : 0x9999999999999999;
  const std::uint64_t low = large ? 0xCCCCCCCCCCCCCCCD : 0x999999999999999A;
  std::uint64_t fraction;
  std::uint64_t result = multiplyWide(significand, high, &fraction);
  std::uint64_t below;  // under the fraction's word: only its carry counts
  const std::uint64_t carried = multiplyWide(significand, low, &below);
  result += static_cast<std::uint64_t>(__builtin_add_overflow(fraction, carried, &fraction));
  result += large ? 0 : significand;
  result += fraction >> 63;  // the fraction is at least a half
  *quotient = result;
  *inexact = fraction > 1;
  return large ? 3 : 4;
}

// The same by five: the quotient's significand is 8s / 5 (or 4s / 5),
// rounded, which is eight (or four) times s / 5, plus 8r / 5 (or 4r / 5)
// rounded for the remainder r of s / 5: a fraction of a fifth is never a
// tie, so that is (8r + 2) / 5 (or (4r + 2) / 5), from a table of five
// entries packed in four bits each. A division by a constant, which
// compilers make a multiplication: for processors without a
// 64-by-64-bit product into 128 bits (WebAssembly's, where the form above
// takes eight 32-bit products); where there is one, the form above has the
// shorter chain of dependent steps.
CALCOMB_EXTENDED_OP int tenthByFive(std::uint64_t significand, std::uint64_t* quotient, bool* inexact) {
  const bool large = significand >= kLarge;
  const int shift = large ? 2 : 3;
  constexpr std::uint32_t kFourFifths = 0x32210;   // (4r + 2) / 5 for r = 4 down to 0
  constexpr std::uint32_t kEightFifths = 0x65320;  // (8r + 2) / 5
  const std::uint64_t fifth = significand / 5;
  const auto remainder = static_cast<std::uint32_t>(significand - fifth * 5);
  const std::uint32_t rounded = ((large ? kFourFifths : kEightFifths) >> (remainder * 4)) & 0xF;
  // Never carries: 8s / 5 stays below 2^64 - 1.
  *quotient = (fifth << shift) + rounded;
  *inexact = remainder != 0;
  return shift + 1;
}

// The one of the two above that suits the processor.
CALCOMB_EXTENDED_OP int tenth(std::uint64_t significand, std::uint64_t* quotient, bool* inexact) {
#if defined(__wasm__)
  return tenthByFive(significand, quotient, inexact);
#else
  return tenthByProducts(significand, quotient, inexact);
#endif
}

// a / 10 by one of them, where a is normal and so is the quotient.
using Tenth = int (*)(std::uint64_t, std::uint64_t*, bool*);
template <Tenth kTenth = tenth>
CALCOMB_EXTENDED_OP bool divideByTen(Bits a, Bits b, Bits* result, std::uint16_t* flags) {
  if (!isTen(b) || !nearestEven64() || !isNormal(a) || exponentOf(a) < 8) return false;
  std::uint64_t quotient;
  bool inexact;
  const int drop = kTenth(a.significand, &quotient, &inexact);
  *result = {quotient, static_cast<std::uint16_t>(a.signExponent - drop)};
  *flags |= inexactIf(inexact);
  return true;
}

// Normal by normal, to a normal quotient: one long-division step gives the
// 64-bit quotient, and its remainder what lies below it for roundNormal:
// the next bit (twice the remainder against the divisor) in low's top bit,
// anything after it in its lowest. That is never a tie, the next bit alone:
// it would make a * 2^s = (q + 1/2) b, s the shift below, that is
// a * 2^(s + 1) = (2q + 1) b, where the left side has at least s + 1 >= 64
// factors of two and the right side fewer, since 2q + 1 is odd and
// 0 < b < 2^64. Checked against the exact quotient by the fast layer's
// check Divide (tests/platform/fast_layer_checks.h).
CALCOMB_EXTENDED_OP bool divide(Bits a, Bits b, Bits* result, std::uint16_t* flags) {
  if (!nearestEven64() || !isNormal(a) || !isNormal(b)) return false;
  const bool atLeastOne = a.significand >= b.significand;
  std::uint64_t remainder;
  const std::uint64_t quotient =
      divideWide(u128{a.significand} << (atLeastOne ? 63 : 64), b.significand, &remainder);
  const int exponent = exponentOf(a) - exponentOf(b) + kBias - (atLeastOne ? 0 : 1);
  const std::uint64_t rest = b.significand - remainder;
  const bool nextBit = remainder >= rest;
  const bool sticky = nextBit ? remainder != rest : remainder != 0;
  const std::uint64_t low = static_cast<std::uint64_t>(nextBit) << 63 | static_cast<std::uint64_t>(sticky);
  return roundNormal(signOf(a) != signOf(b), exponent, quotient, low, result, flags);
}

// By a power of two: exact, a change of exponent, while the result stays
// normal.
CALCOMB_EXTENDED_OP bool divideByPowerOfTwo(Bits a, Bits b, Bits* result) {
  if (b.significand != kIntegerBit || !nearestEven64() || !isNormal(a) || !isNormal(b)) return false;
  int exponent = exponentOf(a) - exponentOf(b) + kBias;
  if (exponent < 1 || exponent >= kMaxExponent) return false;
  *result = pack(signOf(a) != signOf(b), exponent, a.significand);
  return true;
}

// -1, 0, 1 for normal operands and zeros; false for anything else. Two
// normal ones first, the formatter's loops: with the sign, the exponent and
// the significand compared in that order.
CALCOMB_EXTENDED_OP bool compare(Bits a, Bits b, int* order) {
  if (isNormal(a) && isNormal(b)) [[likely]] {
    if (signOf(a) != signOf(b)) {
      *order = signOf(a) ? -1 : 1;
      return true;
    }
    const int magnitude = exponentOf(a) != exponentOf(b)       ? (exponentOf(a) > exponentOf(b) ? 1 : -1)
                          : a.significand != b.significand ? (a.significand > b.significand ? 1 : -1)
                                                           : 0;
    *order = signOf(a) ? -magnitude : magnitude;
    return true;
  }
  const bool aZero = isZero(a);
  const bool bZero = isZero(b);
  if ((!aZero && !isNormal(a)) || (!bZero && !isNormal(b))) return false;
  if (aZero && bZero) {
    *order = 0;
  } else if (aZero) {
    *order = signOf(b) ? 1 : -1;
  } else {
    *order = signOf(a) ? -1 : 1;
  }
  return true;
}

// The store to a double (FSTP m64) of a normal value that stays a normal
// double: 53 bits kept, nearest-even, inexact the only flag.
CALCOMB_EXTENDED_OP bool toDouble(Bits a, std::uint64_t* result, std::uint16_t* flags) {
  if (!nearestEven64() || !isNormal(a)) return false;
  int exponent = exponentOf(a) - kBias + 1023;
  const std::uint64_t kept = roundTo53(a.significand, &exponent);
  if (exponent < 1 || exponent > 0x7FE) return false;
  *result = packDouble(signOf(a), exponent, kept);
  *flags |= inexactIf((a.significand & kDroppedFor53) != 0);
  return true;
}

// Toward zero whatever the rounding, as the exact routine; inexact masked.
CALCOMB_EXTENDED_OP bool toInt32(Bits a, std::int32_t* result, std::uint16_t* flags) {
  if (isZero(a)) {
    *result = 0;
    return true;
  }
  if ((controlWord & kPrecision) == 0 || !isNormal(a)) return false;
  int power = exponentOf(a) - kBias;
  if (power < 0 || power > 30) return false;
  auto magnitude = static_cast<std::int32_t>(a.significand >> (63 - power));
  *result = signOf(a) ? -magnitude : magnitude;
  *flags |= inexactIf((a.significand << (power + 1)) != 0);
  return true;
}

}  // namespace platform::soft::fast
