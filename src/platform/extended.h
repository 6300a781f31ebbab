// Extended: the 80-bit extended real (64-bit significand, 15-bit exponent) in
// which every product, quotient and formatting step is computed. Each
// operation is one x87 operation, rounded as the control word says (to 64 bits,
// nearest-even, during the run). Nothing outside this type names the
// underlying long double, so a software implementation can stand behind it.
#pragma once

#include <cstdint>
#include <cstring>

// Every operation is forced inline, so that the instruction of a trapping
// step belongs to the routine that computes, in every build type.
#define CALCOMB_EXTENDED_OP [[gnu::always_inline]] inline

namespace platform {

class Extended {
 public:
  constexpr Extended() = default;

  CALCOMB_EXTENDED_OP static Extended fromInt32(std::int32_t value) { return Extended(static_cast<long double>(value)); }

  // Exact widening. Infinities and NaNs are widened by their bits, so that a
  // signalling NaN arrives as it is instead of raising an invalid operation.
  CALCOMB_EXTENDED_OP static Extended fromDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & kDoubleExponentMask) != kDoubleExponentMask) return Extended(static_cast<long double>(value));
    std::uint16_t signExponent = static_cast<std::uint16_t>(0x7FFF | ((bits >> 48) & 0x8000));
    return fromBits(signExponent, (std::uint64_t{1} << 63) | (bits << 11));
  }

  // signExponent: sign in bit 15, biased exponent in bits 0 to 14.
  CALCOMB_EXTENDED_OP static Extended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    Extended result;
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    std::memcpy(&result.value_, bytes, sizeof bytes);
    return result;
  }

  CALCOMB_EXTENDED_OP std::uint64_t significand() const {
    std::uint64_t bits;
    std::memcpy(&bits, &value_, 8);
    return bits;
  }
  CALCOMB_EXTENDED_OP std::uint16_t signExponent() const {
    std::uint16_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&value_) + 8, 2);
    return bits;
  }
  CALCOMB_EXTENDED_OP bool signBit() const { return (signExponent() & 0x8000) != 0; }
  CALCOMB_EXTENDED_OP std::uint16_t biasedExponent() const { return signExponent() & 0x7FFF; }

  CALCOMB_EXTENDED_OP Extended magnitude() const { return fromBits(signExponent() & 0x7FFF, significand()); }

  // Toward zero; exact. Done on the bits: clearing the significand bits below
  // the binary point is what rounding by truncation gives.
  CALCOMB_EXTENDED_OP Extended truncated() const {
    int exponent = biasedExponent() - kBias;
    if (exponent >= 63) return *this;  // already whole, or Inf/NaN
    if (exponent < 0) return fromBits(signExponent() & 0x8000, 0);
    std::uint64_t keep = ~std::uint64_t{0} << (63 - exponent);
    return fromBits(signExponent(), significand() & keep);
  }

  // For whole values that fit; callers only convert digits and counts.
  CALCOMB_EXTENDED_OP std::int32_t toInt32() const { return static_cast<std::int32_t>(value_); }

  // Rounds to double as a store does, then waits: a store that overflows
  // traps here, at this instruction, rather than at some later one.
  CALCOMB_EXTENDED_OP double toDouble() const {
    double result;
    asm volatile("fstpl %0\n\tfwait" : "=m"(result) : "t"(value_) : "st", "memory");
    return result;
  }

  CALCOMB_EXTENDED_OP friend Extended operator+(Extended a, Extended b) { return Extended(a.value_ + b.value_); }
  CALCOMB_EXTENDED_OP friend Extended operator-(Extended a, Extended b) { return Extended(a.value_ - b.value_); }
  CALCOMB_EXTENDED_OP friend Extended operator*(Extended a, Extended b) { return Extended(a.value_ * b.value_); }
  CALCOMB_EXTENDED_OP friend Extended operator/(Extended a, Extended b) { return Extended(a.value_ / b.value_); }
  CALCOMB_EXTENDED_OP friend bool operator<(Extended a, Extended b) { return a.value_ < b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator>(Extended a, Extended b) { return a.value_ > b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator<=(Extended a, Extended b) { return a.value_ <= b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator>=(Extended a, Extended b) { return a.value_ >= b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator!=(Extended a, Extended b) { return a.value_ != b.value_; }

 private:
  static constexpr int kBias = 16383;
  static constexpr std::uint64_t kDoubleExponentMask = 0x7FF0000000000000;
  static_assert(sizeof(long double) >= 10, "long double must be the x87 extended format");

  CALCOMB_EXTENDED_OP explicit Extended(long double value) : value_(value) {}

  long double value_ = 0;
};

}  // namespace platform
