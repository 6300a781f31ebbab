// Fast paths of the software extended type for the common case, inline:
// normal operands and a normal result under 64-bit nearest-even rounding with
// inexact masked, where no exception but inexact can arise. They compute
// exactly what the exact routines compute, and add kPrecision to *flags when
// the result is inexact; each answers false where it does not apply, and the
// exact routine takes over.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "platform/extended_op.h"
#include "platform/soft/soft_bits.h"
#include "platform/soft/soft_control.h"

namespace platform::soft::fast {

CALCOMB_EXTENDED_OP bool nearestEven64() { return (controlWord & 0x0F20) == 0x0320; }

// kPrecision or 0, without a branch.
CALCOMB_EXTENDED_OP std::uint16_t inexactIf(bool inexact) {
  static_assert(kPrecision == 1 << 5);
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(inexact) << 5);
}

// Rounds high:low (bit 63 of high set) to 64 bits, nearest-even; false when
// the result leaves the normal range.
CALCOMB_EXTENDED_OP bool roundNormal(bool sign, int exponent, std::uint64_t high, std::uint64_t low, Bits* result,
                                     std::uint16_t* flags) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
    if (++high == 0) {
      high = kHalf;
      ++exponent;
    }
  }
  if (exponent < 1 || exponent >= kMaxExponent) return false;
  *result = pack(sign, exponent, high);
  *flags |= inexactIf(low != 0);
  return true;
}

CALCOMB_EXTENDED_OP bool isTen(Bits b) { return b.signExponent == kBias + 3 && b.significand == 0xA000000000000000; }

// By ten exactly, the formatter's digit steps: the significand times 1.25 is
// itself plus a quarter of itself, two bits below the last; when that carries
// out of 64 bits, one more bit drops. No branch but the rare carry of the
// rounding: which case a step is in cannot be predicted.
CALCOMB_EXTENDED_OP bool multiplyByTen(Bits a, Bits* result, std::uint16_t* flags) {
  int exponent = exponentOf(a);
  if (exponent > kMaxExponent - 6) return false;  // the result, even rounded up, stays finite
  std::uint64_t sum;
  const bool carry = __builtin_add_overflow(a.significand, a.significand >> 2, &sum);
  const std::uint64_t quarters = a.significand & 3;
  std::uint64_t significand = carry ? (kIntegerBit | sum >> 1) : sum;
  const std::uint64_t roundBit = carry ? (sum & 1) : (quarters >> 1);
  const std::uint64_t sticky = carry ? (quarters != 0) : (quarters & 1);
  significand += roundBit & (sticky | (significand & 1));
  exponent += 3 + carry;
  if (significand == 0) [[unlikely]] {
    significand = kIntegerBit;
    ++exponent;
  }
  *result = {significand, static_cast<std::uint16_t>((a.signExponent & kSignBit) | exponent)};
  *flags |= inexactIf((quarters | (sum & carry)) != 0);  // the bits that dropped
  return true;
}

CALCOMB_EXTENDED_OP bool multiply(Bits a, Bits b, Bits* result, std::uint16_t* flags) {
  if (!nearestEven64()) return false;
  if (isTen(b) && isNormal(a)) return multiplyByTen(a, result, flags);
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

// a + b, or a - b with negate: the cases above, and any other exact in 128
// bits, when the exponents are less than 64 apart.
CALCOMB_EXTENDED_OP bool add(Bits a, Bits b, bool negate, Bits* result, std::uint16_t* flags) {
  if (addExactly(a, b, negate, result)) return true;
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
// word is 0 or 1 exactly when the significand is a multiple of five and the
// quotient exact, and at least a fifth of 2^64 otherwise. On the
// significand alone: returns how far the exponent drops (3 or 4).
CALCOMB_EXTENDED_OP int tenthByProducts(std::uint64_t significand, std::uint64_t* quotient, bool* inexact) {
  const bool large = significand >= 0xA000000000000000;  // times 1.6 would need 65 bits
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
// compilers and engines make a multiplication: for processors without a
// 64-by-64-bit product into 128 bits (WebAssembly's, where the form above
// takes eight 32-bit products); where there is one, the form above has the
// shorter chain of dependent steps.
CALCOMB_EXTENDED_OP int tenthByFive(std::uint64_t significand, std::uint64_t* quotient, bool* inexact) {
  const bool large = significand >= 0xA000000000000000;  // times 1.6 would need 65 bits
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

// Three tenths at once, for the formatter's chain, whose every step depends
// on the one before. A step takes a significand s to (8s + 2) / 5, or
// (4s + 2) / 5 for s from 0xA000000000000000 on (8s / 5 or 4s / 5 rounded:
// a fifth is never a tie). With s = 125a + b, three steps give
// 25 c1 a + b1, 5 c1 c2 a + b2 and c1 c2 c3 a + b3, where c1, c2 and c3 are
// the steps' 8s and 4s and b1, b2, b3 depend on b and on them alone; and
// which of them the steps take changes with s at three places only. So
// three steps are one division by 125 and one look-up, where single steps
// are three divisions in a row.
namespace tenths {

inline constexpr std::uint64_t kLarge = 0xA000000000000000;

constexpr std::uint64_t step(std::uint64_t s) { return static_cast<std::uint64_t>((u128{s} * (s >= kLarge ? 4 : 8) + 2) / 5); }

// Which factors three steps from s take: bit 0 for the first 4, bit 1 for
// the second, bit 2 for the third.
constexpr int factors(std::uint64_t s) {
  const std::uint64_t s1 = step(s);
  return (s >= kLarge ? 1 : 0) | (s1 >= kLarge ? 2 : 0) | (step(s1) >= kLarge ? 4 : 0);
}

// The first significand from low on whose factors differ from low's.
constexpr std::uint64_t nextChange(std::uint64_t low) {
  std::uint64_t high = ~std::uint64_t{0};
  if (factors(high) == factors(low)) return 0;
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    (factors(middle) == factors(low) ? low : high) = middle;
  }
  return high;
}

// Where the factors change, over the significands from 2^63 on: the three
// places, and the stretches between them in order.
inline constexpr std::uint64_t kChange1 = nextChange(std::uint64_t{1} << 63);
inline constexpr std::uint64_t kChange2 = nextChange(kChange1);
inline constexpr std::uint64_t kChange3 = nextChange(kChange2);
static_assert(kChange1 == kLarge && kChange2 != 0 && kChange3 != 0 && nextChange(kChange3) == 0,
              "three places, each stretch with factors of its own");

struct Stretch {
  std::uint32_t multiplier1;  // 25 c1
  std::uint32_t multiplier2;  // 5 c1 c2
  int shift3;                 // c1 c2 c3 = 2^shift3
  int drop1, drop2, drop3;    // exponent drops: 3 for a 4, 4 for an 8
  int drops;                  // the three together
};

constexpr Stretch stretchOf(std::uint64_t s) {
  const int f = factors(s);
  const int c1 = (f & 1) ? 4 : 8, c2 = (f & 2) ? 4 : 8, c3 = (f & 4) ? 4 : 8;
  const int drop1 = c1 == 4 ? 3 : 4, drop2 = c2 == 4 ? 3 : 4, drop3 = c3 == 4 ? 3 : 4;
  return {static_cast<std::uint32_t>(25 * c1), static_cast<std::uint32_t>(5 * c1 * c2),
          std::countr_zero(static_cast<unsigned>(c1 * c2 * c3)), drop1, drop2, drop3, drop1 + drop2 + drop3};
}

// The first significand of each stretch.
inline constexpr std::uint64_t kStretchStarts[4] = {std::uint64_t{1} << 63, kChange1, kChange2, kChange3};

inline constexpr Stretch kStretches[4] = {stretchOf(kStretchStarts[0]), stretchOf(kStretchStarts[1]),
                                          stretchOf(kStretchStarts[2]), stretchOf(kStretchStarts[3])};

// For each stretch and b: b1, b2 and b3 in bits 0, 16 and 32, and whether
// each step is inexact in bits 48, 49 and 50 (its s, s1 or s2 not a
// multiple of five, as b, b1 or b2 tells).
struct Parts {
  std::uint64_t entries[4][125];
};

constexpr Parts makeParts() {
  Parts parts{};
  for (int r = 0; r < 4; ++r) {
    const int f = factors(kStretchStarts[r]);
    const std::uint64_t c1 = (f & 1) ? 4 : 8, c2 = (f & 2) ? 4 : 8, c3 = (f & 4) ? 4 : 8;
    for (std::uint64_t b = 0; b < 125; ++b) {
      const std::uint64_t b1 = (c1 * b + 2) / 5, b2 = (c2 * b1 + 2) / 5, b3 = (c3 * b2 + 2) / 5;
      parts.entries[r][b] = b1 | b2 << 16 | b3 << 32 | std::uint64_t{b % 5 != 0} << 48 |
                            std::uint64_t{b1 % 5 != 0} << 49 | std::uint64_t{b2 % 5 != 0} << 50;
    }
  }
  return parts;
}

inline constexpr Parts kParts = makeParts();

// Where a round of three steps from a significand s starts: s = 125a + b,
// the stretch that s lies in, and the parts of b in it.
struct Round {
  std::uint64_t a;
  const Stretch* stretch;
  std::uint64_t parts;
};

CALCOMB_EXTENDED_OP Round roundOf(std::uint64_t s) {
  const std::uint64_t a = s / 125;
  const std::uint64_t b = s - a * 125;
  const int r = static_cast<int>(s >= kChange1) + static_cast<int>(s >= kChange2) + static_cast<int>(s >= kChange3);
  return {a, &kStretches[r], kParts.entries[r][b]};
}

}  // namespace tenths

// The formatter's chain of tenths: value, value / 10, value / 100, ...,
// each quotient divided from the one before, while they exceed limit, both
// positive and normal; the i-th is handed to keep(i % ringSize, it) as it
// comes, and *count says how many there were. The quotients then stay
// normal, so nothing but inexact can arise, and it is set once for them
// all, from the divisions that were made: each quotient kept is divided
// once.
template <typename Keep>
CALCOMB_EXTENDED_OP bool tenthsAbove(Bits value, Bits limit, int ringSize, Keep keep, std::int32_t* count,
                                     std::uint16_t* flags) {
  if (!nearestEven64() || !isNormal(value) || !isNormal(limit) || signOf(value) || signOf(limit) ||
      exponentOf(limit) < 8) {
    return false;
  }
  std::uint64_t significand = value.significand;
  int exponent = exponentOf(value);
  const std::uint64_t limitSignificand = limit.significand;
  const int limitExponent = exponentOf(limit);
  const auto above = [&](std::uint64_t s, int e) { return e > limitExponent || (e == limitExponent && s > limitSignificand); };
  std::uint64_t inexact = 0;
  std::int32_t taken = 0;
  int slot = 0;  // taken % ringSize, without a division in this hot loop
  const auto take = [&](std::uint64_t s, int e) {
    keep(slot, Bits{s, static_cast<std::uint16_t>(e)});
    slot = slot + 1 == ringSize ? 0 : slot + 1;
    ++taken;
  };
  // A quotient that ringSize more follow, all above the limit, is not one
  // the ring keeps: while three in a row are such (each tenth lowers the
  // exponent by 4 at most), they are only counted, and the third tenth is
  // all that is made of the three steps.
  const int farExponent = limitExponent + 4 * (ringSize + 3) + 2;
  while (exponent > farExponent) {
    const auto [a, stretch, parts] = tenths::roundOf(significand);
    significand = (a << stretch->shift3) + (parts >> 32 & 0xFFFF);
    exponent -= stretch->drops;
    inexact |= parts >> 48 & 7;
    taken += 3;
  }
  slot = taken % ringSize;
  while (above(significand, exponent)) {
    take(significand, exponent);
    const auto [a, stretchOfRound, parts] = tenths::roundOf(significand);
    const tenths::Stretch& stretch = *stretchOfRound;
    const std::uint64_t s1 = a * stretch.multiplier1 + (parts & 0xFFFF);
    const int e1 = exponent - stretch.drop1;
    inexact |= parts >> 48 & 1;
    if (!above(s1, e1)) break;
    take(s1, e1);
    const std::uint64_t s2 = a * stretch.multiplier2 + (parts >> 16 & 0xFFFF);
    const int e2 = e1 - stretch.drop2;
    inexact |= parts >> 49 & 1;
    if (!above(s2, e2)) break;
    take(s2, e2);
    significand = (a << stretch.shift3) + (parts >> 32 & 0xFFFF);
    exponent = e2 - stretch.drop3;
    inexact |= parts >> 50 & 1;
  }
  *count = taken;
  *flags |= inexactIf(inexact != 0);
  return true;
}

// The formatter's digit step on one of its tenths q and the tens before it,
// t = 10 trunc(q'), kept as a whole number of 64 bits (0 at first):
// trunc(q - t) as a 32-bit integer, and t := 10 trunc(q), where q is below
// 2^63 and not below t. Then q - t is exact and so is every step: nothing
// is raised. Under the run's rounding only: under another precision the
// difference itself would be rounded.
CALCOMB_EXTENDED_OP bool digitOfWhole(Bits quotient, std::uint64_t* tens, std::int32_t* digit) {
  if (!nearestEven64() || signOf(quotient) || !isNormal(quotient)) return false;
  const int power = exponentOf(quotient) - kBias;  // q in [2^power, 2^(power + 1))
  if (power > 62) return false;
  const std::uint64_t whole = power >= 0 ? quotient.significand >> (63 - power) : 0;
  const std::uint64_t before = *tens;
  if (whole < before || whole - before > 0x7FFFFFFF || whole > (~std::uint64_t{0}) / 10) return false;
  *digit = static_cast<std::int32_t>(whole - before);
  *tens = whole * 10;
  return true;
}

// Normal by normal, to a normal quotient: one long-division step gives the
// 64-bit quotient, and its remainder the rounding (the next bit: twice the
// remainder against the divisor; anything after it: what remains).
CALCOMB_EXTENDED_OP bool divide(Bits a, Bits b, Bits* result, std::uint16_t* flags) {
  if (!nearestEven64() || !isNormal(a) || !isNormal(b)) return false;
  bool atLeastOne = a.significand >= b.significand;
  std::uint64_t remainder;
  std::uint64_t quotient = divideWide(u128{a.significand} << (atLeastOne ? 63 : 64), b.significand, &remainder);
  int exponent = exponentOf(a) - exponentOf(b) + kBias - (atLeastOne ? 0 : 1);
  std::uint64_t rest = b.significand - remainder;
  bool nextBit = remainder >= rest;
  bool sticky = nextBit ? remainder != rest : remainder != 0;
  if (nextBit && (sticky || (quotient & 1)) && ++quotient == 0) {
    quotient = kIntegerBit;
    ++exponent;
  }
  if (exponent < 1 || exponent >= kMaxExponent) return false;
  *result = pack(signOf(a) != signOf(b), exponent, quotient);
  *flags |= inexactIf(remainder != 0);
  return true;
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
  constexpr std::uint64_t kHalf = 0x400;  // of the 11 bits that drop
  std::uint64_t kept = a.significand >> 11;
  const std::uint64_t dropped = a.significand & 0x7FF;
  kept += static_cast<std::uint64_t>(dropped > kHalf || (dropped == kHalf && (kept & 1) != 0));
  // A carry into bit 53 leaves the fraction's bits zero, one binade up.
  const int exponent = exponentOf(a) - kBias + 1023 + static_cast<int>(kept >> 53);
  if (exponent < 1 || exponent > 0x7FE) return false;
  *result = (static_cast<std::uint64_t>(signOf(a)) << 63) | (static_cast<std::uint64_t>(exponent) << 52) |
            (kept & ((std::uint64_t{1} << 52) - 1));
  *flags |= inexactIf(dropped != 0);
  return true;
}

// A nonzero whole factor times a normal double, rounded to 64 bits and then
// stored as a double (FILD, FMUL, FSTP m64), in one: what fromInt32,
// multiply and toDouble give together, where the double that comes out is
// normal. The product of a 53-bit and a 32-bit significand is two 64-bit
// products; both roundings are done on it as the two instructions do them.
// A routine of its own: the step in doubles below takes nearly every step,
// and this one only computes.
[[gnu::noinline]] inline bool productToDouble(std::int32_t factor, std::uint64_t value, std::uint64_t* result,
                                         std::uint16_t* flags) {
  const int valueExponent = static_cast<int>((value >> 52) & 0x7FF);
  if (!nearestEven64() || factor == 0 || valueExponent == 0 || valueExponent == 0x7FF) return false;
  constexpr std::uint64_t kHalf = 0xFFFFFFFF;
  const std::uint32_t magnitude =
      factor < 0 ? 0u - static_cast<std::uint32_t>(factor) : static_cast<std::uint32_t>(factor);
  const int shift = std::countl_zero(magnitude);
  const std::uint64_t whole = std::uint64_t{magnitude << shift};  // bit 31 set
  const std::uint64_t significand = kIntegerBit | value << 11;    // bit 63 set
  // significand * whole * 2^32 in high:low; at least 2^126.
  const std::uint64_t lowPart = (significand & kHalf) * whole;
  std::uint64_t high = (significand >> 32) * whole + (lowPart >> 32);
  std::uint64_t low = lowPart << 32;
  int exponent = valueExponent + 32 - shift;  // the double's, before the shifts and carries below
  if ((high >> 63) == 0) {
    high = high << 1 | low >> 63;
    low <<= 1;
    --exponent;
  }
  // To 64 bits, nearest-even.
  constexpr std::uint64_t kTie = std::uint64_t{1} << 63;
  if ((low > kTie || (low == kTie && (high & 1) != 0)) && ++high == 0) {
    high = kIntegerBit;
    ++exponent;
  }
  // To 53, nearest-even; a carry into bit 53 leaves the fraction's bits zero.
  constexpr std::uint64_t kDroppedTie = 0x400;
  std::uint64_t kept = high >> 11;
  const std::uint64_t dropped = high & 0x7FF;
  kept += static_cast<std::uint64_t>(dropped > kDroppedTie || (dropped == kDroppedTie && (kept & 1) != 0));
  exponent += static_cast<int>(kept >> 53);
  if (exponent < 1 || exponent > 0x7FE) return false;
  const bool negative = (factor < 0) != ((value >> 63) != 0);
  *result = (static_cast<std::uint64_t>(negative) << 63) | (static_cast<std::uint64_t>(exponent) << 52) |
            (kept & ((std::uint64_t{1} << 52) - 1));
  *flags |= inexactIf((low | dropped) != 0);
  return true;
}

// The same step in the host's own doubles (IEEE binary64, rounded once, to
// nearest), where that is sure to give it: the product p rounded to 53 bits,
// and its exact error e by splitting the value into halves of 26 and 27 bits
// (each half times a factor below 2^26 is exact, and so are the difference
// and the sum that make e). The product rounded first to 64 bits moves at
// most 2^-12 of p's unit from p + e, so while |e| stays below half a unit by
// more than that, rounding it again to 53 bits gives p, as the one rounding
// did; so does a tie itself, 54 bits, which the first rounding keeps. (A
// product just below a power of two has half a unit of the binade below
// for its margin: it is rounded to the power of two only from above that
// binade's tie, and a first rounding onto the tie makes it even, the power
// of two, again.) A product within the margin of a tie and values far out
// in the range are left to the step above. From one step to
// the next, the dependent work is one multiplication. The routines below:
// where it applies, the step itself, and a run of steps.
inline constexpr std::int32_t kLargestDoubleFactor = (1 << 26) - 1;
inline constexpr std::uint64_t kDoubleExponentField = 0x7FF0000000000000;

// Where the step above may be taken in doubles: a factor below 2^26 and a
// value far from the ends of the range, so that both halves of the value
// and every product are normal and finite, and no step raises but inexact,
// here or on the x87. Doubles rounded once to 53 bits, too: not so where
// they are evaluated wider. The value's test on its exponent field as it
// stands in the bits, which a run makes of each product anyway.
CALCOMB_EXTENDED_OP bool factorInDoubles(std::int32_t factor) {
  return FLT_EVAL_METHOD == 0 && factor != 0 && factor >= -kLargestDoubleFactor && factor <= kLargestDoubleFactor;
}
CALCOMB_EXTENDED_OP bool valueInDoubles(double value) {
  return (std::bit_cast<std::uint64_t>(value) & kDoubleExponentField) - (std::uint64_t{64} << 52) <=
         (std::uint64_t{1984 - 64} << 52);
}
CALCOMB_EXTENDED_OP bool doubleStepApplies(std::int32_t factor, double value) {
  return factorInDoubles(factor) && valueInDoubles(value);
}

// The step in doubles, where it applies: false where the product lies too
// near a tie; the product, and its error's magnitude in *error's bits (0
// where it is exact). The check compares the doubles' bits as integers,
// which order positive doubles as their values.
CALCOMB_EXTENDED_OP bool doubleStep(std::int32_t factor, double value, double* result, std::uint64_t* error) {
  const auto whole = static_cast<double>(factor);
  const double product = whole * value;
  const double high = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) & ~std::uint64_t{0x7FFFFFF});
  const double low = value - high;
  // Separate statements: a compiler may fuse a product into the sum after
  // it, which is exact here either way, but not across statements.
  const double highProduct = whole * high;
  const double lowProduct = whole * low;
  const double highError = highProduct - product;
  const double sum = highError + lowProduct;
  const std::uint64_t productBits = std::bit_cast<std::uint64_t>(product);
  const std::uint64_t errorBits = std::bit_cast<std::uint64_t>(sum) & ~(std::uint64_t{1} << 63);  // |e|
  // Half a unit of the product; 2^43 less in the bits is that less 2^-11 of
  // a unit. An exact tie is no trouble: 54 bits, which the first rounding
  // keeps as they are.
  const std::uint64_t half = (productBits & kDoubleExponentField) - (std::uint64_t{53} << 52);
  if (!(errorBits < half - (std::uint64_t{1} << 43) || errorBits == half)) return false;
  *result = product;
  *error = errorBits;
  return true;
}

// A step whose product is a zero (a factor of 0, or a value of ±0 once a
// factor of 0 has been through), the other operand finite and not a
// subnormal double, which the x87 flags as it loads it: ±0 by the signs,
// exact, nothing raised, the same in doubles. Out of the doubles' way: 0 to
// the power K takes it at every step but the first.
CALCOMB_EXTENDED_OP bool zeroProduct(std::int32_t factor, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if ((bits << 1) == 0) return true;
  return FLT_EVAL_METHOD == 0 && factor == 0 && exponent != 0 && exponent != 0x7FF;
}

// A step that the doubles leave: a zero product, or the step in integers;
// false where neither takes it.
CALCOMB_EXTENDED_OP bool otherProductStep(std::int32_t factor, double value, double* result, bool* inexact) {
  if (zeroProduct(factor, value)) {
    *result = static_cast<double>(factor) * value;
    *inexact = false;
    return true;
  }
  std::uint64_t bits;
  std::uint16_t flags = 0;
  if (!productToDouble(factor, std::bit_cast<std::uint64_t>(value), &bits, &flags)) return false;
  *result = std::bit_cast<double>(bits);
  *inexact = flags != 0;
  return true;
}

// One of the dialogue's steps, value := factor * value, in doubles where
// that gives it and else as productToDouble does, where it raises nothing
// but inexact: true, with *value and *flags updated; false, and nothing
// done.
CALCOMB_EXTENDED_OP bool productStep(std::int32_t factor, double* value, std::uint16_t* flags) {
  if (!nearestEven64()) return false;
  double product;
  std::uint64_t error;
  bool inexact;
  if (doubleStepApplies(factor, *value) && doubleStep(factor, *value, &product, &error)) {
    inexact = error != 0;
  } else if (!otherProductStep(factor, *value, &product, &inexact)) {
    return false;
  }
  *value = product;
  *flags |= inexactIf(inexact);
  return true;
}

// A run of those steps, the factor then less by decrement, up to `steps` of
// them, while each is taken: how many were. The flags are gathered for the
// whole run, and the control word read once.
CALCOMB_EXTENDED_OP std::int32_t productSteps(std::int32_t factor, std::int32_t decrement, std::int32_t steps,
                                              double* value, std::uint16_t* flags) {
  if (!nearestEven64() || steps <= 0) return 0;
  // The steps whose factors all stay within 32 bits.
  std::int64_t limit = steps;
  if (decrement > 0) {
    limit = std::min<std::int64_t>(limit, (std::int64_t{factor} - INT32_MIN) / decrement + 1);
  } else if (decrement < 0) {
    limit = std::min<std::int64_t>(limit, (INT32_MAX - std::int64_t{factor}) / -std::int64_t{decrement} + 1);
  }
  double current = *value;
  bool inexact = false;
  std::int32_t taken = 0;
  // The factor as it goes, wrapping (unused) past the last step.
  std::uint32_t next = static_cast<std::uint32_t>(factor);
  for (;;) {
    // The steps in doubles, with no call among them: what they carry stays
    // in registers. Each product's exponent is tested as the next step's
    // value, and the errors are gathered for one test at the end.
    std::uint64_t errors = 0;
    bool inRange = valueInDoubles(current);
    while (inRange && taken < limit) {
      const auto whole = static_cast<std::int32_t>(next);
      double product;
      std::uint64_t error;
      if (!factorInDoubles(whole) || !doubleStep(whole, current, &product, &error)) break;
      current = product;
      errors |= error;
      ++taken;
      next -= static_cast<std::uint32_t>(decrement);
      inRange = valueInDoubles(current);
    }
    inexact |= errors != 0;
    if (taken == limit) break;
    bool dropped;
    if (!otherProductStep(static_cast<std::int32_t>(next), current, &current, &dropped)) break;
    inexact |= dropped;
    ++taken;
    next -= static_cast<std::uint32_t>(decrement);
  }
  *value = current;
  *flags |= inexactIf(inexact);
  return taken;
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
