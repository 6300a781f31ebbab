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

}  // namespace soft

class SoftExtended {
 public:
  constexpr SoftExtended() = default;

  CALCOMB_EXTENDED_OP static SoftExtended fromInt32(std::int32_t value) { return SoftExtended(soft::fromInt32(value)); }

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
    return a.arithmetic(soft::add, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return a.arithmetic(soft::subtract, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    return a.arithmetic(soft::multiply, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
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
    std::uint16_t flags = 0;
    int order = soft::compare(bits_, other.bits_, signalOnQuiet, &flags);
    soft::check(flags);
    return order;
  }

  soft::Bits bits_{0, 0};
};

}  // namespace platform
