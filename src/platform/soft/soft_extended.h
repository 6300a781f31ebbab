// The extended type in plain integers, for processors without an x87 unit.
// Each operation gives the x87's bits under the control word in force
// (platform/float_unit.h), and an exception that word leaves unmasked is
// raised at the operation, through the process's exception filter, with the
// processor's code: the same run-time error and report as a hardware trap.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/extended_bits.h"
#include "platform/extended_op.h"
#include "platform/product_run.h"
#include "platform/soft/soft_arithmetic.h"
#include "platform/soft/soft_bits.h"
#include "platform/soft/soft_control.h"
#include "platform/soft/soft_fast.h"
#include "platform/soft/soft_products.h"
#include "platform/soft/soft_tenths.h"

namespace platform {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;

  CALCOMB_EXTENDED_OP static SoftExtended fromInt32(std::int32_t value) {
    return SoftExtended(soft::fromInt32(value));
  }

  CALCOMB_EXTENDED_OP static SoftExtended fromDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint16_t flags = 0;
    const soft::Bits widened = soft::fromDouble(bits, &flags);
    if (flags != 0) [[unlikely]] soft::check(flags);  // a subnormal double
    return SoftExtended(widened);
  }

  // signExponent: sign in bit 15, biased exponent in bits 0 to 14.
  CALCOMB_EXTENDED_OP static SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    return SoftExtended(soft::Bits{significand, signExponent});
  }

  CALCOMB_EXTENDED_OP std::uint64_t significand() const { return bits_.significand; }
  CALCOMB_EXTENDED_OP std::uint16_t signExponent() const { return bits_.signExponent; }
  CALCOMB_EXTENDED_OP bool signBit() const { return soft::signOf(bits_); }
  CALCOMB_EXTENDED_OP std::uint16_t biasedExponent() const { return static_cast<std::uint16_t>(soft::exponentOf(bits_)); }

  CALCOMB_EXTENDED_OP SoftExtended magnitude() const { return fromBits(biasedExponent(), significand()); }

  // Toward zero; exact, on the bits.
  CALCOMB_EXTENDED_OP SoftExtended truncated() const {
    soft::Bits result = bits_;
    extended_bits::truncate(result.signExponent, result.significand);
    return SoftExtended(result);
  }

  CALCOMB_EXTENDED_OP std::int32_t toInt32() const {
    std::uint16_t flags = 0;
    std::int32_t whole;
    if (soft::fast::toInt32(bits_, &whole, &flags)) {
      soft::record(flags);
      return whole;
    }
    whole = exactToInt32(bits_.significand, bits_.signExponent, &flags);
    soft::check(flags);
    return whole;
  }

  CALCOMB_EXTENDED_OP double toDouble() const {
    std::uint16_t flags = 0;
    std::uint64_t bits;
    if (soft::fast::toDouble(bits_, &bits, &flags)) {
      soft::record(flags);
    } else {
      bits = exactToDouble(bits_.significand, bits_.signExponent, &flags);
      soft::check(flags);
    }
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
  }

  // fromInt32(factor) * fromDouble(value) stored as a double, in one: the
  // three steps in a routine of their own, and what they raise raised here.
  // Small where it stands, for the steps that productsQuietly leaves.
  CALCOMB_EXTENDED_OP static double productToDouble(std::int32_t factor, double value) {
    std::uint16_t flags = 0;
    const std::uint64_t bits = exactProductToDouble(factor, value, &flags);
    soft::check(flags);
    return std::bit_cast<double>(bits);
  }

  // Runs of productToDouble's steps side by side (platform/product_run.h),
  // up to `steps` of each, as long as every step raises nothing a masked
  // inexact does not: how many were taken, each run left after them. What
  // is left, the caller computes with productToDouble.
  template <std::size_t kRuns>
  CALCOMB_EXTENDED_OP static std::int32_t productsQuietly(ProductRun (&runs)[kRuns], std::int32_t steps) {
    std::uint16_t flags = 0;
    const std::int32_t taken = soft::fast::productsQuietly(runs, steps, &flags);
    soft::record(flags);
    return taken;
  }

  // The formatter's chain of tenths, value, value / 10, value / 100, ...,
  // each divided from the one before, while they exceed limit, each kept in
  // ring[i % ringSize] as it comes: true, and their count in *count, where
  // that raises nothing a masked inexact does not; false, and nothing done,
  // where the caller must divide itself.
  CALCOMB_EXTENDED_OP static bool tenthsQuietly(SoftExtended value, SoftExtended limit, SoftExtended* ring,
                                                int ringSize, std::int32_t* count) {
    std::uint16_t flags = 0;
    const auto keep = [ring](int slot, soft::Bits quotient) { ring[slot] = SoftExtended(quotient); };
    if (!soft::fast::tenthsQuietly(value.bits_, limit.bits_, ringSize, keep, count, &flags)) return false;
    soft::record(flags);
    return true;
  }

  // The formatter's digit step, the tens before as a whole number:
  // trunc(quotient - tens) as an integer, and tens := trunc(quotient) * 10,
  // where that raises nothing: true; false, and nothing done, where the
  // caller must compute the step itself.
  CALCOMB_EXTENDED_OP static bool digitQuietly(SoftExtended quotient, std::uint64_t* tens, std::int32_t* digit) {
    return soft::fast::digitQuietly(quotient.bits_, tens, digit);
  }

  // Sums exact without a shift and products by ten, the formatter's steps,
  // inline, and sums of two constants (the formatter's thresholds), which
  // the compiler computes, leaving only the control word to read; any other
  // sum, product or quotient in a routine of its own, which keeps the
  // routines that compute small.
  CALCOMB_EXTENDED_OP friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
    soft::Bits sum;
    if (soft::fast::addExactly(a.bits_, b.bits_, false, &sum)) return SoftExtended(sum);
    std::uint16_t flags = 0;
    if (bothConstant(a, b) && soft::fast::add(a.bits_, b.bits_, false, &sum, &flags)) return fromFastPath(sum, flags);
    return a.exact(added, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    soft::Bits difference;
    if (soft::fast::addExactly(a.bits_, b.bits_, true, &difference)) return SoftExtended(difference);
    std::uint16_t flags = 0;
    if (bothConstant(a, b) && soft::fast::add(a.bits_, b.bits_, true, &difference, &flags)) {
      return fromFastPath(difference, flags);
    }
    return a.exact(subtracted, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    std::uint16_t flags = 0;
    soft::Bits product;
    if (soft::fast::isTen(b.bits_) && soft::fast::nearestEven64()) {
      if (soft::isNormal(a.bits_) && soft::fast::multiplyByTen(a.bits_, &product, &flags)) {
        return fromFastPath(product, flags);
      }
      // The fraction digits of a whole number: zero times ten, exact.
      if (soft::isZero(a.bits_)) return SoftExtended(soft::pack(soft::signOf(a.bits_), 0, 0));
    }
    return a.exact(multiplied, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return a.exact(divided, b); }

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

  // Whether the compiler knows both operands' bits where this is inlined.
  CALCOMB_EXTENDED_OP static bool bothConstant(SoftExtended a, SoftExtended b) {
    return __builtin_constant_p(a.bits_.significand) && __builtin_constant_p(a.bits_.signExponent) &&
           __builtin_constant_p(b.bits_.significand) && __builtin_constant_p(b.bits_.signExponent);
  }

  // A fast path's result: only inexact can arise there, and it is masked.
  CALCOMB_EXTENDED_OP static SoftExtended fromFastPath(soft::Bits result, std::uint16_t flags) {
    soft::record(flags);
    return SoftExtended(result);
  }

  using Operation = soft::Bits (*)(soft::Bits, soft::Bits, std::uint16_t, std::uint16_t*);

  // A sum, product or quotient by its fast path where there is one, else
  // exactly: only computed, as the exact routines are.
  static soft::Bits added(soft::Bits a, soft::Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
    soft::Bits sum;
    if (soft::fast::add(a, b, false, &sum, flags)) return sum;
    return soft::add(a, b, controlWord, flags);
  }
  static soft::Bits subtracted(soft::Bits a, soft::Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
    soft::Bits difference;
    if (soft::fast::add(a, b, true, &difference, flags)) return difference;
    return soft::subtract(a, b, controlWord, flags);
  }
  static soft::Bits multiplied(soft::Bits a, soft::Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
    soft::Bits product;
    if (soft::fast::multiply(a, b, &product, flags)) return product;
    return soft::multiply(a, b, controlWord, flags);
  }
  static soft::Bits divided(soft::Bits a, soft::Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
    soft::Bits quotient;
    if (soft::fast::divideByTen<>(a, b, &quotient, flags) || soft::fast::divideByPowerOfTwo(a, b, &quotient) ||
        soft::fast::divide(a, b, &quotient, flags)) {
      return quotient;
    }
    return soft::divide(a, b, controlWord, flags);
  }

  // The exact routines, reached with the operands as plain values. A target
  // that passes a structure by its address (WebAssembly) would otherwise
  // keep the operands of every fast path in memory, ready for a call that
  // seldom comes. They only compute: what they raise, the caller raises.
  [[gnu::noinline]] static soft::Bits exactly(Operation operation, std::uint64_t aSignificand,
                                              std::uint16_t aSignExponent, std::uint64_t bSignificand,
                                              std::uint16_t bSignExponent, std::uint16_t* flags) {
    return operation({aSignificand, aSignExponent}, {bSignificand, bSignExponent}, soft::controlWord, flags);
  }
  [[gnu::noinline]] static std::uint64_t exactProductToDouble(std::int32_t factor, double value,
                                                              std::uint16_t* flags) {
    const soft::Bits widened = soft::fromDouble(std::bit_cast<std::uint64_t>(value), flags);
    const soft::Bits product = multiplied(soft::fromInt32(factor), widened, soft::controlWord, flags);
    return soft::toDouble(product, soft::controlWord, flags);
  }
  [[gnu::noinline]] static int exactCompare(std::uint64_t aSignificand, std::uint16_t aSignExponent,
                                            std::uint64_t bSignificand, std::uint16_t bSignExponent,
                                            bool signalOnQuiet, std::uint16_t* flags) {
    return soft::compare({aSignificand, aSignExponent}, {bSignificand, bSignExponent}, signalOnQuiet, flags);
  }
  [[gnu::noinline]] static std::uint64_t exactToDouble(std::uint64_t significand, std::uint16_t signExponent,
                                                       std::uint16_t* flags) {
    return soft::toDouble({significand, signExponent}, soft::controlWord, flags);
  }
  [[gnu::noinline]] static std::int32_t exactToInt32(std::uint64_t significand, std::uint16_t signExponent,
                                                     std::uint16_t* flags) {
    return soft::toInt32({significand, signExponent}, flags);
  }
  CALCOMB_EXTENDED_OP SoftExtended exact(Operation operation, SoftExtended other) const {
    std::uint16_t flags = 0;
    soft::Bits result = exactly(operation, bits_.significand, bits_.signExponent, other.bits_.significand,
                                other.bits_.signExponent, &flags);
    soft::check(flags);
    return SoftExtended(result);
  }

  CALCOMB_EXTENDED_OP int compare(SoftExtended other, bool signalOnQuiet) const {
    int order;
    if (soft::fast::compare(bits_, other.bits_, &order)) return order;
    std::uint16_t flags = 0;
    order = exactCompare(bits_.significand, bits_.signExponent, other.bits_.significand, other.bits_.signExponent,
                         signalOnQuiet, &flags);
    soft::check(flags);
    return order;
  }

  soft::Bits bits_;
};

}  // namespace platform
