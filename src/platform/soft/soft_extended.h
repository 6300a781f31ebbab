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
#include "platform/extended_steps.h"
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
    whole = toInt32OutOfLine(bits_.significand, bits_.signExponent, &flags);
    soft::check(flags);
    return whole;
  }

  CALCOMB_EXTENDED_OP double toDouble() const {
    std::uint16_t flags = 0;
    std::uint64_t bits;
    if (soft::fast::toDouble(bits_, &bits, &flags)) {
      soft::record(flags);
    } else {
      bits = toDoubleOutOfLine(bits_.significand, bits_.signExponent, &flags);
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
    const std::uint64_t bits = productOutOfLine(factor, value, &flags);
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

  // The formatter's chain of tenths (platform/extended.h): three divisions
  // at a time where soft_tenths.h takes the chain, else one division after
  // another. The second loop inline, not a call: a call here costs the
  // first loop a twentieth of its speed (bench/README.md, "The fast layer
  // proved on every build"). Both checked against one exact division after
  // another by the fast layer's check ChainOfTenths
  // (tests/platform/fast_layer_checks.h).
  CALCOMB_EXTENDED_OP static std::int32_t tenths(SoftExtended value, SoftExtended limit, SoftExtended* ring,
                                                 int ringSize) {
    std::uint16_t flags = 0;
    std::int32_t count;
    const auto keep = [ring](int slot, soft::Bits quotient) { ring[slot] = SoftExtended(quotient); };
    if (!soft::fast::tenthsQuietly(value.bits_, limit.bits_, ringSize, keep, &count, &flags)) {
      return extended_steps::tenths(value, limit, ring, ringSize);
    }
    soft::record(flags);
    return count;
  }

  // The tens of the formatter's digit step as this type carries them: a
  // whole number in 64 bits, or, where a step in the type's operations left
  // one that does not fit, kWide there and the value itself beside it. No
  // tens is kWide (tens are multiples of ten), and digitQuietly declines it
  // as any tens above the quotient.
  static constexpr std::uint64_t kWide = ~std::uint64_t{0};
  struct Tens {
    std::uint64_t whole;
    soft::Bits value;  // where whole is kWide
  };
  CALCOMB_EXTENDED_OP static Tens firstTens() { return {0, {}}; }
  CALCOMB_EXTENDED_OP static SoftExtended tensValue(const Tens& tens) {
    if (tens.whole == kWide) return SoftExtended(tens.value);
    soft::Bits bits;
    extended_bits::fromWhole(tens.whole, bits.signExponent, bits.significand);
    return SoftExtended(bits);
  }

  // The formatter's digit step (platform/extended.h): on the whole number
  // where soft_tenths.h takes it, which raises nothing, else in the type's
  // own operations, out of line. Both checked against the exact routines by
  // the fast layer's check Digit.
  CALCOMB_EXTENDED_OP static std::int32_t digit(SoftExtended quotient, Tens* tens) {
    std::int32_t result;
    if (soft::fast::digitQuietly(quotient.bits_, &tens->whole, &result)) return result;
    // By value both ways: the caller's tens never has its address taken,
    // and stays in registers.
    const DigitStep step = digitOutOfLine(quotient, *tens);
    *tens = step.tens;
    return step.digit;
  }

  // The formatter's digit steps over a run (platform/extended.h), chosen
  // once for the run: under the run's rounding, on the whole number alone
  // (soft_tenths.h, digitOfChain, which proves that for the run's operands
  // nothing else is needed), so that the run's loop has no call in it and
  // keeps what it carries in registers; under any other control word, the
  // digit step above, fast path and fallback. Both checked by the fast
  // layer's checks DigitRun and Digit (tests/platform/fast_layer_checks.h).
  struct ChainSteps {
    CALCOMB_EXTENDED_OP static std::uint64_t first() { return 0; }
    CALCOMB_EXTENDED_OP static std::int32_t digit(SoftExtended quotient, std::uint64_t* tens) {
      return soft::fast::digitOfChain(quotient.bits_, tens);
    }
    CALCOMB_EXTENDED_OP static SoftExtended value(std::uint64_t tens) { return tensValue({tens, {}}); }
  };
  struct TypeSteps {
    CALCOMB_EXTENDED_OP static Tens first() { return firstTens(); }
    CALCOMB_EXTENDED_OP static std::int32_t digit(SoftExtended quotient, Tens* tens) {
      return SoftExtended::digit(quotient, tens);
    }
    CALCOMB_EXTENDED_OP static SoftExtended value(const Tens& tens) { return tensValue(tens); }
  };
  template <typename Run>
  CALCOMB_EXTENDED_OP static SoftExtended digitSteps(Run run) {
    if (soft::fast::nearestEven64()) [[likely]] return run(ChainSteps{});
    return run(TypeSteps{});
  }

  // A sum inline where addExactly takes it (a zero, the formatter's steps)
  // and where both operands are constants (the formatter's thresholds,
  // which the compiler then computes, leaving only the control word to
  // read); a product by ten inline (the formatter's digits); anything else
  // out of line, which keeps the routines that compute small. Each fast
  // path is tried once: what the inline ones leave, the out-of-line
  // routines take from the next one on.
  CALCOMB_EXTENDED_OP friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return a.sum(b, false); }
  CALCOMB_EXTENDED_OP friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return a.sum(b, true); }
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
    return a.outOfLine(multiplied, b);
  }
  CALCOMB_EXTENDED_OP friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
    return a.outOfLine(divided, b);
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

  // Whether the compiler knows both operands' bits where this is inlined:
  // the formatter's thresholds, whose values FormatReal.
  // ThresholdsAreTheExactExtendedValues reads from the formatter itself.
  CALCOMB_EXTENDED_OP static bool bothConstant(SoftExtended a, SoftExtended b) {
    return __builtin_constant_p(a.bits_.significand) && __builtin_constant_p(a.bits_.signExponent) &&
           __builtin_constant_p(b.bits_.significand) && __builtin_constant_p(b.bits_.signExponent);
  }

  // A fast path's result: only inexact can arise there, and it is masked.
  CALCOMB_EXTENDED_OP static SoftExtended fromFastPath(soft::Bits result, std::uint16_t flags) {
    soft::record(flags);
    return SoftExtended(result);
  }

  // this + other, or this - other with negate.
  CALCOMB_EXTENDED_OP SoftExtended sum(SoftExtended other, bool negate) const {
    soft::Bits result;
    if (soft::fast::addExactly(bits_, other.bits_, negate, &result)) return SoftExtended(result);
    if (!bothConstant(*this, other)) return outOfLine(negate ? subtracted : added, other);
    std::uint16_t flags = 0;
    if (soft::fast::addRounded(bits_, other.bits_, negate, &result, &flags)) return fromFastPath(result, flags);
    return outOfLine(negate ? soft::subtract : soft::add, other);
  }

  using Operation = soft::Bits (*)(soft::Bits, soft::Bits, std::uint16_t, std::uint16_t*);

  // What the inline paths leave of a sum, product or quotient: the fast
  // paths not tried inline where there are some, else the exact routine.
  // They only compute, as the exact routines do.
  static soft::Bits added(soft::Bits a, soft::Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
    soft::Bits sum;
    if (soft::fast::addRounded(a, b, false, &sum, flags)) return sum;
    return soft::add(a, b, controlWord, flags);
  }
  static soft::Bits subtracted(soft::Bits a, soft::Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
    soft::Bits difference;
    if (soft::fast::addRounded(a, b, true, &difference, flags)) return difference;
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

  // The routines out of line, each with the flags it raised handed back to
  // be raised where the operation stands. They take the operands as plain
  // values: a target that passes a structure by its address (WebAssembly)
  // would otherwise keep the operands of every inline path in memory, ready
  // for a call that seldom comes.
  [[gnu::noinline]] static soft::Bits computeOutOfLine(Operation operation, std::uint64_t aSignificand,
                                                       std::uint16_t aSignExponent, std::uint64_t bSignificand,
                                                       std::uint16_t bSignExponent, std::uint16_t* flags) {
    return operation({aSignificand, aSignExponent}, {bSignificand, bSignExponent}, soft::controlWord, flags);
  }
  [[gnu::noinline]] static std::uint64_t productOutOfLine(std::int32_t factor, double value, std::uint16_t* flags) {
    const soft::Bits widened = soft::fromDouble(std::bit_cast<std::uint64_t>(value), flags);
    const soft::Bits product = multiplied(soft::fromInt32(factor), widened, soft::controlWord, flags);
    return soft::toDouble(product, soft::controlWord, flags);
  }
  [[gnu::noinline]] static int compareOutOfLine(std::uint64_t aSignificand, std::uint16_t aSignExponent,
                                                std::uint64_t bSignificand, std::uint16_t bSignExponent,
                                                bool signalOnQuiet, std::uint16_t* flags) {
    return soft::compare({aSignificand, aSignExponent}, {bSignificand, bSignExponent}, signalOnQuiet, flags);
  }
  [[gnu::noinline]] static std::uint64_t toDoubleOutOfLine(std::uint64_t significand, std::uint16_t signExponent,
                                                           std::uint16_t* flags) {
    return soft::toDouble({significand, signExponent}, soft::controlWord, flags);
  }
  [[gnu::noinline]] static std::int32_t toInt32OutOfLine(std::uint64_t significand, std::uint16_t signExponent,
                                                         std::uint16_t* flags) {
    return soft::toInt32({significand, signExponent}, flags);
  }
  // The formatter's digit step where the fast path declines: the type's
  // own operations raise what they raise.
  struct DigitStep {
    std::int32_t digit;
    Tens tens;
  };
  [[gnu::noinline]] static DigitStep digitOutOfLine(SoftExtended quotient, Tens tens) {
    SoftExtended value = tensValue(tens);
    const std::int32_t digit = extended_steps::digit(quotient, &value);
    std::uint64_t whole;
    if (soft::fast::wholeOf(value.bits_, &whole) && whole != kWide) return {digit, {whole, {}}};
    return {digit, {kWide, value.bits_}};
  }
  CALCOMB_EXTENDED_OP SoftExtended outOfLine(Operation operation, SoftExtended other) const {
    std::uint16_t flags = 0;
    soft::Bits result = computeOutOfLine(operation, bits_.significand, bits_.signExponent,
                                         other.bits_.significand, other.bits_.signExponent, &flags);
    soft::check(flags);
    return SoftExtended(result);
  }

  CALCOMB_EXTENDED_OP int compare(SoftExtended other, bool signalOnQuiet) const {
    int order;
    if (soft::fast::compare(bits_, other.bits_, &order)) return order;
    std::uint16_t flags = 0;
    order = compareOutOfLine(bits_.significand, bits_.signExponent, other.bits_.significand,
                             other.bits_.signExponent, signalOnQuiet, &flags);
    soft::check(flags);
    return order;
  }

  soft::Bits bits_;
};

}  // namespace platform
