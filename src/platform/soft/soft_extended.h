// The extended type in plain integers, for processors without an x87 unit.
// Each operation gives the x87's bits under the control word in force
// (platform/float_unit.h), and an exception that word leaves unmasked is
// raised at the operation, through the process's exception filter, with the
// processor's code: the same run-time error and report as a hardware trap.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/extended_bits.h"
#include "platform/extended_op.h"
#include "platform/soft/soft_arithmetic.h"

namespace platform {

namespace soft {

// The control word in force; FNINIT's 0x037F until the run loads its own.
extern std::uint16_t controlWord;

// Raises the first exception in flags that the control word leaves unmasked
// (invalid, denormal operand, zero-divide, overflow, underflow, precision:
// the x87 order) as if
// the instruction that called this had faulted. Returns only if the filter
// lets the thread go on.
[[gnu::noinline]] void raiseUnmasked(std::uint16_t flags);

CALCOMB_EXTENDED_OP void check(std::uint16_t flags) {
  if ((flags & ~controlWord & kAllExceptions) != 0) [[unlikely]] raiseUnmasked(flags);
}

// Fast paths for the common case, inline: normal operands and a normal
// result under 64-bit nearest-even rounding with inexact masked, where no
// other exception can arise. They compute exactly what the general routines
// compute; anything else goes to those.
namespace fast {

using u128 = unsigned __int128;
inline constexpr int kBias = 16383;

CALCOMB_EXTENDED_OP bool nearestEven64() { return (controlWord & 0x0F20) == 0x0320; }

CALCOMB_EXTENDED_OP bool isNormal(Bits b) {
  return static_cast<std::uint16_t>((b.signExponent & 0x7FFF) - 1) < 0x7FFE && (b.significand >> 63) != 0;
}

CALCOMB_EXTENDED_OP bool isZero(Bits b) { return (b.signExponent & 0x7FFF) == 0 && b.significand == 0; }

CALCOMB_EXTENDED_OP int exponentOf(Bits b) { return b.signExponent & 0x7FFF; }

CALCOMB_EXTENDED_OP Bits negated(Bits b) { return Bits{b.significand, static_cast<std::uint16_t>(b.signExponent ^ 0x8000)}; }

// Rounds high:low (bit 63 of high set) to 64 bits, nearest-even; false when
// the result leaves the normal range.
CALCOMB_EXTENDED_OP bool roundNormal(bool sign, int exponent, std::uint64_t high, std::uint64_t low,
                                     Bits* result) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
    if (++high == 0) {
      high = kHalf;
      ++exponent;
    }
  }
  if (exponent < 1 || exponent >= 0x7FFF) return false;
  *result = Bits{high, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | exponent)};
  return true;
}

CALCOMB_EXTENDED_OP bool isTen(Bits b) { return b.signExponent == kBias + 3 && b.significand == 0xA000000000000000; }

// By ten exactly, the formatter's digit steps: the significand times 1.25 is
// itself plus a quarter of itself, two bits below the last; when that carries
// out of 64 bits, one more bit drops. No branch but the rare carry of the
// rounding: which case a step is in cannot be predicted.
CALCOMB_EXTENDED_OP bool multiplyByTen(Bits a, Bits* result) {
  int exponent = exponentOf(a);
  if (exponent > 0x7FFF - 6) return false;  // the result, even rounded up, stays finite
  std::uint64_t sum;
  const bool carry = __builtin_add_overflow(a.significand, a.significand >> 2, &sum);
  const std::uint64_t quarters = a.significand & 3;
  std::uint64_t significand = carry ? (std::uint64_t{1} << 63 | sum >> 1) : sum;
  const std::uint64_t roundBit = carry ? (sum & 1) : (quarters >> 1);
  const std::uint64_t sticky = carry ? (quarters != 0) : (quarters & 1);
  significand += roundBit & (sticky | (significand & 1));
  exponent += 3 + carry;
  if (significand == 0) [[unlikely]] {
    significand = std::uint64_t{1} << 63;
    ++exponent;
  }
  *result = Bits{significand, static_cast<std::uint16_t>((a.signExponent & 0x8000) | exponent)};
  return true;
}

CALCOMB_EXTENDED_OP bool multiply(Bits a, Bits b, Bits* result) {
  if (!nearestEven64()) return false;
  if (isTen(b) && isNormal(a)) return multiplyByTen(a, result);
  if ((isZero(a) && isNormal(b)) || (isNormal(a) && isZero(b))) {
    *result = Bits{0, static_cast<std::uint16_t>((a.signExponent ^ b.signExponent) & 0x8000)};
    return true;
  }
  if (!isNormal(a) || !isNormal(b)) return false;
  u128 product = u128{a.significand} * b.significand;
  std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
  std::uint64_t low = static_cast<std::uint64_t>(product);
  int exponent = exponentOf(a) + exponentOf(b) - kBias + 1;
  if ((high >> 63) == 0) {
    high = high << 1 | low >> 63;
    low <<= 1;
    --exponent;
  }
  return roundNormal(((a.signExponent ^ b.signExponent) & 0x8000) != 0, exponent, high, low, result);
}

// a + b, or a - b with negate: exact in 128 bits when the exponents are
// less than 64 apart.
CALCOMB_EXTENDED_OP bool add(Bits a, Bits b, bool negate, Bits* result) {
  if (!nearestEven64()) return false;
  if (isNormal(a) && isZero(b)) {  // exact, and already rounded
    *result = a;
    return true;
  }
  if (isZero(a) && isNormal(b)) {
    *result = negate ? negated(b) : b;
    return true;
  }
  if (!isNormal(a) || !isNormal(b)) return false;
  bool aSign = (a.signExponent & 0x8000) != 0;
  bool bSign = ((b.signExponent & 0x8000) != 0) != negate;
  int aExponent = exponentOf(a);
  int bExponent = exponentOf(b);
  if (aExponent < bExponent || (aExponent == bExponent && a.significand < b.significand)) {
    Bits t = a;
    a = b;
    b = t;
    bool s = aSign;
    aSign = bSign;
    bSign = s;
    int e = aExponent;
    aExponent = bExponent;
    bExponent = e;
  }
  int distance = aExponent - bExponent;
  if (distance == 0 && aSign != bSign) {
    // The formatter's steps (a value less its whole part, a quotient less
    // the digits before it): within one binade the difference is exact.
    std::uint64_t difference = a.significand - b.significand;
    if (difference == 0) {
      *result = Bits{0, 0};  // +0 to nearest
      return true;
    }
    int shift = __builtin_clzll(difference);
    if (aExponent - shift < 1) return false;
    *result = Bits{difference << shift, static_cast<std::uint16_t>((aSign ? 0x8000 : 0) | (aExponent - shift))};
    return true;
  }
  if (distance >= 64) return false;
  u128 large = u128{a.significand} << 63;
  u128 small = (u128{b.significand} << 63) >> distance;
  u128 sum;
  int exponent = aExponent + 1;
  if (aSign == bSign) {
    sum = large + small;
  } else {
    sum = large - small;
    if (sum == 0) {
      *result = Bits{0, 0};  // exact cancellation: +0 to nearest
      return true;
    }
  }
  std::uint64_t high = static_cast<std::uint64_t>(sum >> 64);
  int shift = high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(static_cast<std::uint64_t>(sum));
  sum <<= shift;
  exponent -= shift;
  return roundNormal(aSign, exponent, static_cast<std::uint64_t>(sum >> 64), static_cast<std::uint64_t>(sum),
                     result);
}

// By ten exactly, the formatter's chain of divisions: the quotient's
// significand is the dividend's times 1.6 (or 0.8, to keep 64 bits), and
// those fractions times 2^128 are multiplied in exactly enough for the
// rounding: the fraction of a fifth is 0, .2, .4, .6 or .8, never a tie, and
// the error of the product stays below 2^-63 of a unit.
CALCOMB_EXTENDED_OP bool divideByTen(Bits a, Bits b, Bits* result) {
  if (!isTen(b) || !nearestEven64() || !isNormal(a) || exponentOf(a) < 8) return false;
  bool large = a.significand >= 0xA000000000000000;  // times 1.6 would need 65 bits
  // 0.8 and 0.6 times 2^128, rounded up.
  const std::uint64_t high = large ? 0xCCCCCCCCCCCCCCCC : 0x9999999999999999;
  const std::uint64_t low = large ? 0xCCCCCCCCCCCCCCCD : 0x999999999999999A;
  u128 product = u128{a.significand} * high + ((u128{a.significand} * low) >> 64);
  std::uint64_t quotient = static_cast<std::uint64_t>(product >> 64) + (large ? 0 : a.significand);
  quotient += static_cast<std::uint64_t>(product) >> 63;  // the fraction is at least a half
  *result = Bits{quotient, static_cast<std::uint16_t>((a.signExponent & 0x8000) | (exponentOf(a) - (large ? 3 : 4)))};
  return true;
}

// numerator / divisor, for a quotient that fits 64 bits (the numerator's high
// word below the divisor), with the remainder. One instruction where the
// processor has it.
CALCOMB_EXTENDED_OP std::uint64_t divideWide(u128 numerator, std::uint64_t divisor, std::uint64_t* remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient;
  asm("divq %[divisor]"
      : "=a"(quotient), "=d"(*remainder)
      : "a"(static_cast<std::uint64_t>(numerator)), "d"(static_cast<std::uint64_t>(numerator >> 64)),
        [divisor] "rm"(divisor));
  return quotient;
#else
  *remainder = static_cast<std::uint64_t>(numerator % divisor);
  return static_cast<std::uint64_t>(numerator / divisor);
#endif
}

// Normal by normal, to a normal quotient: one long-division step gives the
// 64-bit quotient, and its remainder the rounding (the next bit: twice the
// remainder against the divisor; anything after it: what remains).
CALCOMB_EXTENDED_OP bool divide(Bits a, Bits b, Bits* result) {
  if (!nearestEven64() || !isNormal(a) || !isNormal(b)) return false;
  bool atLeastOne = a.significand >= b.significand;
  std::uint64_t remainder;
  std::uint64_t quotient = divideWide(u128{a.significand} << (atLeastOne ? 63 : 64), b.significand, &remainder);
  int exponent = exponentOf(a) - exponentOf(b) + kBias - (atLeastOne ? 0 : 1);
  std::uint64_t rest = b.significand - remainder;
  bool nextBit = remainder >= rest;
  bool sticky = nextBit ? remainder != rest : remainder != 0;
  if (nextBit && (sticky || (quotient & 1)) && ++quotient == 0) {
    quotient = std::uint64_t{1} << 63;
    ++exponent;
  }
  if (exponent < 1 || exponent >= 0x7FFF) return false;
  *result = Bits{quotient, static_cast<std::uint16_t>(((a.signExponent ^ b.signExponent) & 0x8000) | exponent)};
  return true;
}

// By a power of two: exact, a change of exponent, while the result stays
// normal.
CALCOMB_EXTENDED_OP bool divideByPowerOfTwo(Bits a, Bits b, Bits* result) {
  if (b.significand != std::uint64_t{1} << 63 || !nearestEven64() || !isNormal(a) || !isNormal(b)) return false;
  int exponent = exponentOf(a) - exponentOf(b) + kBias;
  if (exponent < 1 || exponent >= 0x7FFF) return false;
  *result = Bits{a.significand, static_cast<std::uint16_t>(((a.signExponent ^ b.signExponent) & 0x8000) | exponent)};
  return true;
}

// -1, 0, 1 for normal operands and zeros; false for anything else.
CALCOMB_EXTENDED_OP bool compare(Bits a, Bits b, int* order) {
  bool aZero = isZero(a);
  bool bZero = isZero(b);
  if ((!aZero && !isNormal(a)) || (!bZero && !isNormal(b))) return false;
  if (aZero || bZero) {
    if (aZero && bZero) {
      *order = 0;
    } else if (aZero) {
      *order = (b.signExponent & 0x8000) ? 1 : -1;
    } else {
      *order = (a.signExponent & 0x8000) ? -1 : 1;
    }
    return true;
  }
  bool aSign = (a.signExponent & 0x8000) != 0;
  bool bSign = (b.signExponent & 0x8000) != 0;
  if (aSign != bSign) {
    *order = aSign ? -1 : 1;
    return true;
  }
  int magnitude = exponentOf(a) != exponentOf(b) ? (exponentOf(a) > exponentOf(b) ? 1 : -1)
                  : a.significand != b.significand ? (a.significand > b.significand ? 1 : -1)
                                                   : 0;
  *order = aSign ? -magnitude : magnitude;
  return true;
}

// Toward zero whatever the rounding, as the general routine; inexact masked.
CALCOMB_EXTENDED_OP bool toInt32(Bits a, std::int32_t* result) {
  if (isZero(a)) {
    *result = 0;
    return true;
  }
  if ((controlWord & kPrecision) == 0 || !isNormal(a)) return false;
  int power = exponentOf(a) - kBias;
  if (power < 0 || power > 30) return false;
  auto magnitude = static_cast<std::int32_t>(a.significand >> (63 - power));
  *result = (a.signExponent & 0x8000) ? -magnitude : magnitude;
  return true;
}

}  // namespace fast

}  // namespace soft

class SoftExtended {
 public:
  constexpr SoftExtended() = default;

  // Exact, as the general routine: +0 for 0.
  CALCOMB_EXTENDED_OP static SoftExtended fromInt32(std::int32_t value) {
    if (value == 0) return SoftExtended(soft::Bits{0, 0});
    std::uint16_t sign = value < 0 ? 0x8000 : 0;
    std::uint64_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    int shift = __builtin_clzll(magnitude);
    return SoftExtended(soft::Bits{magnitude << shift, static_cast<std::uint16_t>(sign | (16383 + 63 - shift))});
  }

  CALCOMB_EXTENDED_OP static SoftExtended fromDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return SoftExtended(soft::fromDouble(bits));
  }

  // signExponent: sign in bit 15, biased exponent in bits 0 to 14.
  CALCOMB_EXTENDED_OP static SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    return SoftExtended(soft::Bits{significand, signExponent});
  }

  CALCOMB_EXTENDED_OP std::uint64_t significand() const { return bits_.significand; }
  CALCOMB_EXTENDED_OP std::uint16_t signExponent() const { return bits_.signExponent; }
  CALCOMB_EXTENDED_OP bool signBit() const { return (bits_.signExponent & 0x8000) != 0; }
  CALCOMB_EXTENDED_OP std::uint16_t biasedExponent() const { return bits_.signExponent & 0x7FFF; }

  CALCOMB_EXTENDED_OP SoftExtended magnitude() const { return fromBits(biasedExponent(), significand()); }

  // Toward zero; exact, on the bits.
  CALCOMB_EXTENDED_OP SoftExtended truncated() const {
    soft::Bits result = bits_;
    extended_bits::truncate(result.signExponent, result.significand);
    return SoftExtended(result);
  }

  CALCOMB_EXTENDED_OP std::int32_t toInt32() const {
    std::int32_t whole;
    if (soft::fast::toInt32(bits_, &whole)) return whole;
    std::uint16_t flags = 0;
    std::int32_t result = soft::toInt32(bits_, &flags);
    soft::check(flags);
    return result;
  }

  CALCOMB_EXTENDED_OP double toDouble() const {
    std::uint16_t flags = 0;
    std::uint64_t bits = soft::toDouble(bits_, soft::controlWord, &flags);
    soft::check(flags);
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
  }

  CALCOMB_EXTENDED_OP friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
    soft::Bits sum;
    if (soft::fast::add(a.bits_, b.bits_, false, &sum)) return SoftExtended(sum);
    return a.arithmetic(soft::add, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    soft::Bits difference;
    if (soft::fast::add(a.bits_, b.bits_, true, &difference)) return SoftExtended(difference);
    return a.arithmetic(soft::subtract, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    soft::Bits product;
    if (soft::fast::multiply(a.bits_, b.bits_, &product)) return SoftExtended(product);
    return a.arithmetic(soft::multiply, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
    soft::Bits quotient;
    if (soft::fast::divideByTen(a.bits_, b.bits_, &quotient) ||
        soft::fast::divideByPowerOfTwo(a.bits_, b.bits_, &quotient) ||
        soft::fast::divide(a.bits_, b.bits_, &quotient)) {
      return SoftExtended(quotient);
    }
    return a.arithmetic(soft::divide, b);
  }

  // Ordering comparisons signal on any NaN, as FCOMI does; equality only on
  // a signalling one, as FUCOMI does.
  CALCOMB_EXTENDED_OP friend bool operator<(SoftExtended a, SoftExtended b) { return a.compare(b, true) == -1; }
  CALCOMB_EXTENDED_OP friend bool operator>(SoftExtended a, SoftExtended b) { return a.compare(b, true) == 1; }
  CALCOMB_EXTENDED_OP friend bool operator<=(SoftExtended a, SoftExtended b) {
    int order = a.compare(b, true);
    return order == -1 || order == 0;
  }
  CALCOMB_EXTENDED_OP friend bool operator>=(SoftExtended a, SoftExtended b) {
    int order = a.compare(b, true);
    return order == 1 || order == 0;
  }
  CALCOMB_EXTENDED_OP friend bool operator==(SoftExtended a, SoftExtended b) { return a.compare(b, false) == 0; }
  CALCOMB_EXTENDED_OP friend bool operator!=(SoftExtended a, SoftExtended b) { return a.compare(b, false) != 0; }

 private:
  CALCOMB_EXTENDED_OP explicit SoftExtended(soft::Bits bits) : bits_(bits) {}

  using Operation = soft::Bits (*)(soft::Bits, soft::Bits, std::uint16_t, std::uint16_t*);
  CALCOMB_EXTENDED_OP SoftExtended arithmetic(Operation operation, SoftExtended other) const {
    std::uint16_t flags = 0;
    soft::Bits result = operation(bits_, other.bits_, soft::controlWord, &flags);
    soft::check(flags);
    return SoftExtended(result);
  }

  CALCOMB_EXTENDED_OP int compare(SoftExtended other, bool signalOnQuiet) const {
    int order;
    if (soft::fast::compare(bits_, other.bits_, &order)) return order;
    std::uint16_t flags = 0;
    order = soft::compare(bits_, other.bits_, signalOnQuiet, &flags);
    soft::check(flags);
    return order;
  }

  soft::Bits bits_{0, 0};
};

}  // namespace platform
