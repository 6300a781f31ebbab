// The dialogue's products in the software extended type: runs of the step
// value := factor * value, the product rounded to 64 bits and stored as a
// double (FILD, FMUL, FSTP m64), taken where they raise nothing but a
// masked inexact. A fast path as those of soft_fast.h: what it cannot take
// it leaves, and the type's productToDouble computes the step exactly.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "platform/extended_op.h"
#include "platform/product_run.h"
#include "platform/soft/soft_bits.h"
#include "platform/soft/soft_fast.h"

namespace platform::soft::fast {

// The step in integers, where the factor is not zero, the value a normal
// double and so is the double that comes out: what fromInt32, multiply and
// toDouble give together. The product of a 53-bit and a 32-bit significand
// is two 64-bit products; both roundings are made on it as the two
// instructions make them. A routine of its own: the step in doubles below
// takes nearly every step, and this one only computes. Checked with the
// step in doubles by ExtendedDifferential.QuietProductMatchesTheX87.
[[gnu::noinline]] inline bool productInIntegers(std::int32_t factor, std::uint64_t value, std::uint64_t* result,
                                                std::uint16_t* flags) {
  const int valueExponent = static_cast<int>((value >> 52) & 0x7FF);
  if (!nearestEven64() || factor == 0 || valueExponent == 0 || valueExponent == 0x7FF) return false;
  const std::uint32_t magnitude =
      factor < 0 ? 0u - static_cast<std::uint32_t>(factor) : static_cast<std::uint32_t>(factor);
  const int shift = std::countl_zero(magnitude);
  const std::uint64_t whole = std::uint64_t{magnitude << shift};  // bit 31 set
  const std::uint64_t significand = kIntegerBit | value << 11;    // bit 63 set
  // significand * whole * 2^32 in high:low; at least 2^126.
  const std::uint64_t lowPart = (significand & kLow32) * whole;
  std::uint64_t high = (significand >> 32) * whole + (lowPart >> 32);
  std::uint64_t low = lowPart << 32;
  int exponent = valueExponent + 32 - shift;  // the double's, before the shifts and carries below
  if ((high >> 63) == 0) {
    high = high << 1 | low >> 63;
    low <<= 1;
    --exponent;
  }
  const std::uint64_t rounded = roundTo64(high, low, &exponent);
  const std::uint64_t kept = roundTo53(rounded, &exponent);
  if (exponent < 1 || exponent > 0x7FE) return false;
  *result = packDouble((factor < 0) != ((value >> 63) != 0), exponent, kept);
  *flags |= inexactIf((low | (rounded & kDroppedFor53)) != 0);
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
// in the range are left to the step in integers. From one step to the next,
// the dependent work is one multiplication. The margin is checked against
// the x87 by ExtendedDifferential.QuietProductMatchesTheX87, on products
// solved to lie just inside and outside it and just below powers of two,
// and against the exact step on every build by the fast layer's check
// Products (tests/platform/fast_layer_checks.h), which fails for a margin
// 32 times thinner.
inline constexpr std::int32_t kLargestDoubleFactor = (1 << 26) - 1;
inline constexpr std::uint64_t kDoubleExponentField = 0x7FF0000000000000;

// Where the step may be taken in doubles: a factor below 2^26 and a value
// far from the ends of the range, so that both halves of the value and every
// product are normal and finite, and no step raises but inexact, here or on
// the x87. Doubles rounded once to 53 bits, too: not so where they are
// evaluated wider. The value's test on its exponent field as it stands in
// the bits, which a run makes of each product anyway.
CALCOMB_EXTENDED_OP bool factorInDoubles(std::int32_t factor) {
  return FLT_EVAL_METHOD == 0 && factor != 0 && factor >= -kLargestDoubleFactor && factor <= kLargestDoubleFactor;
}
CALCOMB_EXTENDED_OP bool valueInDoubles(double value) {
  return (std::bit_cast<std::uint64_t>(value) & kDoubleExponentField) - (std::uint64_t{64} << 52) <=
         (std::uint64_t{1984 - 64} << 52);
}

// The step in doubles, where it applies: false where the product lies too
// near a tie; the product, and its error's magnitude in *error's bits (0
// where it is exact). The check compares the doubles' bits as integers,
// which order positive doubles as their values.
CALCOMB_EXTENDED_OP bool productInDoubles(std::int32_t factor, double value, double* result, std::uint64_t* error) {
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
// the power K takes it at every step but the first. Checked against the
// x87 by ExtendedDifferential.ZeroProductsMatchTheX87.
CALCOMB_EXTENDED_OP bool zeroProduct(std::int32_t factor, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if ((bits << 1) == 0) return true;
  return FLT_EVAL_METHOD == 0 && factor == 0 && exponent != 0 && exponent != 0x7FF;
}

// A step that the doubles leave: a zero product, or the step in integers;
// false where neither takes it.
CALCOMB_EXTENDED_OP bool productWithoutDoubles(std::int32_t factor, double value, double* result, bool* inexact) {
  if (zeroProduct(factor, value)) {
    *result = static_cast<double>(factor) * value;
    *inexact = false;
    return true;
  }
  std::uint64_t bits;
  std::uint16_t flags = 0;
  if (!productInIntegers(factor, std::bit_cast<std::uint64_t>(value), &bits, &flags)) return false;
  *result = std::bit_cast<double>(bits);
  *inexact = flags != 0;
  return true;
}

// How many of `steps` steps, from factor on and less by decrement each time,
// have their factors within 32 bits.
CALCOMB_EXTENDED_OP std::int32_t stepsWithin32Bits(std::int32_t factor, std::int32_t decrement, std::int32_t steps) {
  std::int64_t room = steps;
  if (decrement > 0) room = (std::int64_t{factor} - INT32_MIN) / decrement + 1;
  if (decrement < 0) room = (INT32_MAX - std::int64_t{factor}) / -std::int64_t{decrement} + 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(steps, room));
}

// One run: up to `steps` of its steps, while each is taken; how many were,
// with run.value after them, run.factor the next step's, and *inexact
// whether any step was. Runs that stop where the single step would, and at
// the ends of the factors, are checked against the x87 by
// ExtendedDifferential.QuietRunMatchesTheX87 and RunStopsAtTheEndsOfTheFactors.
// A routine of its own, called once a run: it only computes.
[[gnu::noinline]] inline std::int32_t runQuietly(ProductRun& run, std::int32_t steps, bool* inexact) {
  const std::int32_t limit = stepsWithin32Bits(run.factor, run.decrement, steps);
  const auto decrement = static_cast<std::uint32_t>(run.decrement);
  auto factor = static_cast<std::uint32_t>(run.factor);  // wrapping (unused) past the last step
  double value = run.value;
  bool anyInexact = false;
  std::int32_t taken = 0;
  for (;;) {
    // The steps in doubles, with no call among them, so that what they
    // carry stays in registers (bench/README.md, "The shapes that the
    // module's speed asks for"). Each product's exponent is tested as the
    // next step's value, and the errors are gathered for one test after.
    std::uint64_t errors = 0;
    for (bool inRange = valueInDoubles(value); inRange && taken < limit; inRange = valueInDoubles(value)) {
      double product;
      std::uint64_t error;
      const auto whole = static_cast<std::int32_t>(factor);
      if (!factorInDoubles(whole) || !productInDoubles(whole, value, &product, &error)) break;
      value = product;
      errors |= error;
      ++taken;
      factor -= decrement;
    }
    anyInexact |= errors != 0;
    bool stepInexact;
    if (taken == limit || !productWithoutDoubles(static_cast<std::int32_t>(factor), value, &value, &stepInexact)) break;
    anyInexact |= stepInexact;
    ++taken;
    factor -= decrement;
  }
  run = {static_cast<std::int32_t>(factor), run.decrement, value};
  *inexact = anyInexact;
  return taken;
}

// Runs side by side, as the type's productsQuietly: each run as far as the
// runs before it went and as it is taken; then a run that went further than
// a run after it, again from its start, as far as that one. The runs do not
// depend on one another, so that gives each the steps it would have taken
// in turn with the others, and the flags of those steps alone. Checked
// against the x87 by ExtendedDifferential.QuietRunMatchesTheX87.
template <std::size_t kRuns>
CALCOMB_EXTENDED_OP std::int32_t productsQuietly(ProductRun (&runs)[kRuns], std::int32_t steps, std::uint16_t* flags) {
  if (!nearestEven64() || steps <= 0) return 0;
  ProductRun starts[kRuns];
  std::int32_t taken[kRuns];
  bool inexact[kRuns];
  for (std::size_t i = 0; i < kRuns; ++i) {
    starts[i] = runs[i];
    taken[i] = runQuietly(runs[i], steps, &inexact[i]);
    steps = taken[i];
  }
  for (std::size_t i = 0; i + 1 < kRuns; ++i) {
    if (taken[i] == steps) continue;
    runs[i] = starts[i];
    runQuietly(runs[i], steps, &inexact[i]);
  }
  for (const bool any : inexact) *flags |= inexactIf(any);
  return steps;
}

}  // namespace platform::soft::fast
