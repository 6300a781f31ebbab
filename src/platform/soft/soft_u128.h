// u128, the unsigned 128-bit integer the software extended type computes
// its exact sums, products and quotients in: the compiler's own unsigned
// __int128 where it has one (every 64-bit processor, and WebAssembly), else
// Pair128, two 64-bit words with the same operators and the same results.
// A 32-bit compiler (i386, armhf, 32-bit Windows) has no 128-bit type, yet
// always builds the software type, which the x87 builds' tests compare with
// the unit.
//
// Pair128 behaves as the built-in type does in every expression the
// software type and its tests write: arithmetic modulo 2^128, integers of
// any type widened as the built-in type widens them (a negative one sign-
// extended), explicit narrowing to the low bits, and a conversion to double
// rounded to nearest. Checked against unsigned __int128, operation by
// operation on edge-favouring random operands, by the Pair128 tests in
// tests/platform/soft_u128_test.cpp (on every 64-bit build).
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform::soft {

class Pair128 {
 public:
  constexpr Pair128() = default;
  // Implicit, as an integer's widening to the built-in type is.
  template <std::integral T>
  constexpr Pair128(T value)
      : high_(0), low_(static_cast<std::uint64_t>(value)) {
    if constexpr (std::is_signed_v<T>) {
      if (value < 0) high_ = ~std::uint64_t{0};
    }
  }
  static constexpr Pair128 fromWords(std::uint64_t high, std::uint64_t low) {
    Pair128 result;
    result.high_ = high;
    result.low_ = low;
    return result;
  }

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  // The low bits, as a narrowing cast of the built-in type keeps them.
  template <std::integral T>
  constexpr explicit operator T() const {
    if constexpr (std::is_same_v<T, bool>) {
      return (high_ | low_) != 0;
    } else {
      return static_cast<T>(low_);
    }
  }
  // Rounded to nearest, ties to even, in integers alone, so that no excess
  // precision of the processor (the x87's, on i386) can round it twice: the
  // top 64 bits with a sticky bit for the rest, rounded to 53.
  explicit operator double() const {
    if (high_ == 0 && low_ == 0) return 0.0;
    const int length = bitLength(*this);  // 1 to 128
    std::uint64_t top = 0;                // the top bit in bit 63
    if (length <= 64) {
      top = low_ << (64 - length);
    } else {
      const int dropped = length - 64;  // 1 to 64
      top = static_cast<std::uint64_t>(*this >> dropped) | ((*this << (128 - dropped)) != 0 ? 1 : 0);
    }
    std::uint64_t significand = top >> 11;
    const std::uint64_t rest = top & 0x7FF;
    constexpr std::uint64_t kHalf = 0x400;
    if (rest > kHalf || (rest == kHalf && (significand & 1) != 0)) ++significand;
    int exponent = length - 1;
    if (significand == std::uint64_t{1} << 53) {
      significand >>= 1;
      ++exponent;
    }
    const std::uint64_t bits =
        static_cast<std::uint64_t>(exponent + 1023) << 52 | (significand & ((std::uint64_t{1} << 52) - 1));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  friend constexpr Pair128 operator+(Pair128 a, Pair128 b) {
    const std::uint64_t low = a.low_ + b.low_;
    return fromWords(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }
  friend constexpr Pair128 operator-(Pair128 a, Pair128 b) {
    return fromWords(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
  }
  friend constexpr Pair128 operator-(Pair128 a) { return Pair128{} - a; }
  friend constexpr Pair128 operator~(Pair128 a) { return fromWords(~a.high_, ~a.low_); }
  friend constexpr Pair128 operator&(Pair128 a, Pair128 b) { return fromWords(a.high_ & b.high_, a.low_ & b.low_); }
  friend constexpr Pair128 operator|(Pair128 a, Pair128 b) { return fromWords(a.high_ | b.high_, a.low_ | b.low_); }
  friend constexpr Pair128 operator^(Pair128 a, Pair128 b) { return fromWords(a.high_ ^ b.high_, a.low_ ^ b.low_); }

  // Shifts by 0 to 127, as the built-in type allows.
  friend constexpr Pair128 operator<<(Pair128 a, int count) {
    if (count == 0) return a;
    if (count >= 64) return fromWords(a.low_ << (count - 64), 0);
    return fromWords(a.high_ << count | a.low_ >> (64 - count), a.low_ << count);
  }
  friend constexpr Pair128 operator>>(Pair128 a, int count) {
    if (count == 0) return a;
    if (count >= 64) return fromWords(0, a.high_ >> (count - 64));
    return fromWords(a.high_ >> count, a.low_ >> count | a.high_ << (64 - count));
  }

  // The low 128 bits of the product: the full product of the low words,
  // and the cross products, which only reach the high word.
  friend constexpr Pair128 operator*(Pair128 a, Pair128 b) {
    Pair128 product = wideProduct(a.low_, b.low_);
    product.high_ += a.low_ * b.high_ + a.high_ * b.low_;
    return product;
  }

  friend constexpr Pair128 operator/(Pair128 a, Pair128 b) { return divide(a, b, nullptr); }
  friend constexpr Pair128 operator%(Pair128 a, Pair128 b) {
    Pair128 remainder;
    divide(a, b, &remainder);
    return remainder;
  }

  friend constexpr bool operator==(Pair128 a, Pair128 b) = default;
  friend constexpr std::strong_ordering operator<=>(Pair128 a, Pair128 b) {
    if (a.high_ != b.high_) return a.high_ <=> b.high_;
    return a.low_ <=> b.low_;
  }

  constexpr Pair128& operator+=(Pair128 b) { return *this = *this + b; }
  constexpr Pair128& operator-=(Pair128 b) { return *this = *this - b; }
  constexpr Pair128& operator*=(Pair128 b) { return *this = *this * b; }
  constexpr Pair128& operator/=(Pair128 b) { return *this = *this / b; }
  constexpr Pair128& operator%=(Pair128 b) { return *this = *this % b; }
  constexpr Pair128& operator&=(Pair128 b) { return *this = *this & b; }
  constexpr Pair128& operator|=(Pair128 b) { return *this = *this | b; }
  constexpr Pair128& operator^=(Pair128 b) { return *this = *this ^ b; }
  constexpr Pair128& operator<<=(int count) { return *this = *this << count; }
  constexpr Pair128& operator>>=(int count) { return *this = *this >> count; }

 private:
  static constexpr std::uint64_t kLow32 = 0xFFFFFFFF;

  // a * b in full, from four 32-bit products.
  static constexpr Pair128 wideProduct(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t lowLow = (a & kLow32) * (b & kLow32);
    const std::uint64_t lowHigh = (a & kLow32) * (b >> 32);
    const std::uint64_t highLow = (a >> 32) * (b & kLow32);
    const std::uint64_t highHigh = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kLow32) + (highLow & kLow32);  // below 3 * 2^32
    return fromWords(highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), middle << 32 | (lowLow & kLow32));
  }

  // The quotient, and the remainder into *remainder when asked. A divisor
  // below 2^32, the common case (a division by 5 or by 125, say), goes in
  // four 32-bit digits of 64-by-32-bit divisions; any other by restoring
  // division, one quotient bit per step, from the first place the divisor
  // fits. Division by zero is undefined, as for the built-in type.
  static constexpr Pair128 divide(Pair128 numerator, Pair128 divisor, Pair128* remainder) {
    if (divisor.high_ == 0 && divisor.low_ <= kLow32) {
      const std::uint64_t d = divisor.low_;
      std::uint64_t rest = 0;
      std::uint64_t digits[4] = {numerator.high_ >> 32, numerator.high_ & kLow32, numerator.low_ >> 32,
                                 numerator.low_ & kLow32};
      for (std::uint64_t& digit : digits) {
        const std::uint64_t part = rest << 32 | digit;
        digit = part / d;
        rest = part % d;
      }
      if (remainder != nullptr) *remainder = Pair128(rest);
      return fromWords(digits[0] << 32 | digits[1], digits[2] << 32 | digits[3]);
    }
    Pair128 quotient;
    Pair128 rest = numerator;
    if (rest >= divisor) {
      const int steps = bitLength(numerator) - bitLength(divisor);
      Pair128 shifted = divisor << steps;
      for (int bit = steps; bit >= 0; --bit) {
        if (rest >= shifted) {
          rest -= shifted;
          quotient |= Pair128(1) << bit;
        }
        shifted >>= 1;
      }
    }
    if (remainder != nullptr) *remainder = rest;
    return quotient;
  }

  static constexpr int bitLength(Pair128 a) {
    return a.high_ != 0 ? 128 - std::countl_zero(a.high_) : 64 - std::countl_zero(a.low_);
  }

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__)
using u128 = unsigned __int128;
#else
using u128 = Pair128;
#endif

}  // namespace platform::soft
