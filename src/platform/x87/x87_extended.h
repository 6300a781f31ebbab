// The extended type on the x87 unit: each operation is one x87 operation,
// rounded as the control word says. An unmasked exception traps at the
// operation's instruction, or at the wait after a store. Nothing outside this
// type names the underlying long double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/extended_bits.h"
#include "platform/extended_op.h"
#include "platform/extended_steps.h"
#include "platform/product_run.h"

namespace platform {

class X87Extended {
 public:
  constexpr X87Extended() = default;

  CALCOMB_EXTENDED_OP static X87Extended fromInt32(std::int32_t value) { return X87Extended(static_cast<long double>(value)); }

  // Exact widening. Infinities and NaNs are widened by their bits, so that a
  // signalling NaN arrives as it is instead of raising an invalid operation.
  CALCOMB_EXTENDED_OP static X87Extended fromDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (!extended_bits::isDoubleSpecial(bits)) return X87Extended(static_cast<long double>(value));
    return fromBits(extended_bits::widenedSpecialSignExponent(bits),
                    extended_bits::widenedSpecialSignificand(bits));
  }

  // signExponent: sign in bit 15, biased exponent in bits 0 to 14.
  CALCOMB_EXTENDED_OP static X87Extended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    X87Extended result;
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

  CALCOMB_EXTENDED_OP X87Extended magnitude() const { return fromBits(signExponent() & 0x7FFF, significand()); }

  // Toward zero; exact, on the bits.
  CALCOMB_EXTENDED_OP X87Extended truncated() const {
    std::uint16_t signExponent = this->signExponent();
    std::uint64_t significand = this->significand();
    extended_bits::truncate(signExponent, significand);
    return fromBits(signExponent, significand);
  }

  // For whole values that fit; callers only convert digits and counts. Such
  // a value is read off its bits: the same integer as the unit's store
  // toward zero, which raises nothing for it either; any other value takes
  // that store. The store swaps the control word in and out around itself,
  // and in the formatter's digit loops that cost more than the bits do
  // (bench/format_real_benchmark, the x87 rows; bench/README.md, the end of
  // "The digit steps chosen once for a run"; tested by ExtendedDifferential.
  // WholeConversionMatchesTheReference).
  CALCOMB_EXTENDED_OP std::int32_t toInt32() const {
    std::int32_t whole;
    if (extended_bits::wholeInt32(signExponent(), significand(), &whole)) return whole;
    return static_cast<std::int32_t>(value_);
  }

  // Rounds to double as a store does, then waits: a store that overflows
  // traps here, at this instruction, rather than at some later one.
  CALCOMB_EXTENDED_OP double toDouble() const {
    double result;
    asm volatile("fstpl %0\n\tfwait" : "=m"(result) : "t"(value_) : "st", "memory");
    return result;
  }

  CALCOMB_EXTENDED_OP static double productToDouble(std::int32_t factor, double value) {
    return (fromInt32(factor) * fromDouble(value)).toDouble();
  }

  // The unit's own three steps are as fast as any shortcut: the caller
  // always computes the steps itself, in the menu's frame.
  template <std::size_t kRuns>
  CALCOMB_EXTENDED_OP static std::int32_t productsQuietly(ProductRun (&)[kRuns], std::int32_t) {
    return 0;
  }
  // The formatter's chain of tenths and its digit steps, in the unit's own
  // operations (platform/extended.h).
  CALCOMB_EXTENDED_OP static std::int32_t tenths(X87Extended value, X87Extended limit, X87Extended* ring,
                                                 int ringSize) {
    return extended_steps::tenths(value, limit, ring, ringSize);
  }
  template <typename Run>
  CALCOMB_EXTENDED_OP static X87Extended digitSteps(Run run) {
    return run(extended_steps::DigitSteps<X87Extended>{});
  }

  CALCOMB_EXTENDED_OP friend X87Extended operator+(X87Extended a, X87Extended b) { return X87Extended(a.value_ + b.value_); }
  CALCOMB_EXTENDED_OP friend X87Extended operator-(X87Extended a, X87Extended b) { return X87Extended(a.value_ - b.value_); }
  CALCOMB_EXTENDED_OP friend X87Extended operator*(X87Extended a, X87Extended b) { return X87Extended(a.value_ * b.value_); }
  CALCOMB_EXTENDED_OP friend X87Extended operator/(X87Extended a, X87Extended b) { return X87Extended(a.value_ / b.value_); }
  CALCOMB_EXTENDED_OP friend bool operator<(X87Extended a, X87Extended b) { return a.value_ < b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator>(X87Extended a, X87Extended b) { return a.value_ > b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator<=(X87Extended a, X87Extended b) { return a.value_ <= b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator>=(X87Extended a, X87Extended b) { return a.value_ >= b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator==(X87Extended a, X87Extended b) { return a.value_ == b.value_; }
  CALCOMB_EXTENDED_OP friend bool operator!=(X87Extended a, X87Extended b) { return a.value_ != b.value_; }

 private:
  static_assert(sizeof(long double) >= 10, "long double must be the x87 extended format");

  CALCOMB_EXTENDED_OP explicit X87Extended(long double value) : value_(value) {}

  long double value_;
};

}  // namespace platform
