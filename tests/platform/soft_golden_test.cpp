// The software extended type on cases whose answers were taken from the x87
// unit, on every build: the flags that the x87 raises beside a NaN, a
// zero-divide, a result that rounds up to the smallest normal, a store and a
// conversion; and divisions through the portable wide division, which only
// processors without a 128-by-64 division instruction would otherwise run.
// Where the x87 is at hand, each answer is checked against it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/soft/soft_arithmetic.h"

#if defined(__x86_64__) || defined(__i386__)
#include "platform/x87/x87.h"
#include "platform/x87/x87_extended.h"
#endif

namespace {

using platform::soft::Bits;

enum class Op { add, subtract, multiply, divide, toDouble, toInt32, fromDouble };

struct GoldenCase {
  Op op;
  std::uint16_t controlWord;
  Bits a;
  Bits b;
  Bits result;  // a double's or an integer's bits in the significand for the conversions
               // (and in a's significand for fromDouble)
  std::uint16_t flags;
};

// Generated on the x87: each operation under its control word, flags cleared
// before and read after.
constexpr GoldenCase kCases[] = {
    // Denormal-operand is not flagged beside a NaN operand, nor beside a
    // zero-divide, nor by a store or a conversion of a denormal.
    {Op::add, 0x037F, {0xC14AC4658754C2F1, 0x7FFF}, {0x0000000172BBD14F, 0x0000}, {0xC14AC4658754C2F1, 0x7FFF}, 0x00},
    {Op::divide, 0x037F, {0x0000421C9E59780F, 0x8000}, {0x0000000000000000, 0x8000}, {0x8000000000000000, 0x7FFF}, 0x04},
    // Underflow is judged after rounding: a result that rounds up to the
    // smallest normal is not tiny.
    {Op::multiply, 0x037F, {0x8000000000000400, 0x9678}, {0xFFFFFFFFFFFFF800, 0x2987}, {0x8000000000000000, 0x8001}, 0x20},
    {Op::toDouble, 0x037F, {0xFFFFFFFFFFFFFFFF, 0xBC00}, {0x0000000000000000, 0x0000}, {0x8010000000000000, 0x0000}, 0x20},
    {Op::toDouble, 0x037F, {0x0000000172BBD14F, 0x0000}, {0x0000000000000000, 0x0000}, {0x0000000000000000, 0x0000}, 0x30},
    {Op::toInt32, 0x037F, {0x0000000172BBD14F, 0x0000}, {0x0000000000000000, 0x0000}, {0x0000000000000000, 0x0000}, 0x20},
    // The load of a subnormal double flags denormal-operand; of the smallest
    // normal, nothing. A signalling NaN is widened by its bits, and flags
    // nothing either.
    {Op::fromDouble, 0x037F, {0x0000000000000001, 0x0000}, {0x0000000000000000, 0x0000}, {0x8000000000000000, 0x3BCD}, 0x02},
    {Op::fromDouble, 0x037F, {0x000FFFFFFFFF7FFF, 0x0000}, {0x0000000000000000, 0x0000}, {0xFFFFFFFFF7FFF000, 0x3C00}, 0x02},
    {Op::fromDouble, 0x037F, {0x8000000000000802, 0x0000}, {0x0000000000000000, 0x0000}, {0x8020000000000000, 0xBBD8}, 0x02},
    {Op::fromDouble, 0x037F, {0x0010000000000000, 0x0000}, {0x0000000000000000, 0x0000}, {0x8000000000000000, 0x3C01}, 0x00},
    {Op::fromDouble, 0x037F, {0x7FF0000000000001, 0x0000}, {0x0000000000000000, 0x0000}, {0x8000000000000800, 0x7FFF}, 0x00},
    // Out of range is invalid alone.
    {Op::toInt32, 0x037F, {0xFFFFFFFFFFFFFFFF, 0x401E}, {0x0000000000000000, 0x0000}, {0x0000000080000000, 0x0000}, 0x01},
    // Divisions whose digit estimates need correcting, ties, the other
    // precisions and roundings, denormal results, and the top of the range.
    {Op::divide, 0x037F, {0x8000000000000000, 0x3FFF}, {0xC000000000000000, 0x4000}, {0xAAAAAAAAAAAAAAAB, 0x3FFD}, 0x20},
    {Op::divide, 0x037F, {0xFFFFFFFFFFFFFFFF, 0x4000}, {0x8000000000000001, 0x3FFF}, {0xFFFFFFFFFFFFFFFD, 0x4000}, 0x20},
    {Op::divide, 0x037F, {0x8000000000000000, 0x3FFF}, {0xFFFFFFFFFFFFFFFF, 0x3FFF}, {0x8000000000000001, 0x3FFE}, 0x20},
    {Op::divide, 0x037F, {0xFFFFFFFFFFFFFFFE, 0x3FFF}, {0xFFFFFFFFFFFFFFFF, 0x3FFF}, {0xFFFFFFFFFFFFFFFF, 0x3FFE}, 0x20},
    {Op::divide, 0x037F, {0x8000000000000001, 0x3FFF}, {0x80000000FFFFFFFF, 0x3FFF}, {0xFFFFFFFE00000008, 0x3FFE}, 0x20},
    {Op::divide, 0x037F, {0xFFFFFFFF00000000, 0x3FFF}, {0xFFFFFFFF00000001, 0x3FFF}, {0xFFFFFFFFFFFFFFFF, 0x3FFE}, 0x20},
    {Op::divide, 0x037F, {0xC90FDAA22168C235, 0x4000}, {0xADF85458A2BB4A9B, 0x4000}, {0x93EEDFB138EDEF7F, 0x3FFF}, 0x20},
    {Op::divide, 0x037F, {0x9E3779B97F4A7C15, 0xC005}, {0x8000000080000001, 0x4002}, {0x9E3779B8E113025B, 0xC002}, 0x20},
    {Op::divide, 0x037F, {0xB504F333F9DE6484, 0x3FFF}, {0xB504F333F9DE6485, 0x3FFF}, {0xFFFFFFFFFFFFFFFF, 0x3FFE}, 0x20},
    {Op::divide, 0x027F, {0x8000000000000000, 0x3FFF}, {0xC000000000000000, 0x4000}, {0xAAAAAAAAAAAAA800, 0x3FFD}, 0x20},
    {Op::divide, 0x0F7F, {0x8000000000000000, 0x3FFF}, {0xC000000000000000, 0x4000}, {0xAAAAAAAAAAAAAAAA, 0x3FFD}, 0x20},
    {Op::divide, 0x077F, {0x8000000000000000, 0xBFFF}, {0xC000000000000000, 0x4000}, {0xAAAAAAAAAAAAAAAB, 0xBFFD}, 0x20},
    {Op::divide, 0x007F, {0x8000000000000000, 0x3FFF}, {0xC000000000000000, 0x4000}, {0xAAAAAB0000000000, 0x3FFD}, 0x20},
    {Op::divide, 0x037F, {0xD6BF94D5E57A42BC, 0x0010}, {0x9A4B1F6A32E0F0D5, 0x4010}, {0x2C89C5724180C319, 0x0000}, 0x30},
    {Op::divide, 0x037F, {0x8000000000000000, 0x7FFE}, {0x8000000000000001, 0x3FFE}, {0xFFFFFFFFFFFFFFFE, 0x7FFE}, 0x20},
    {Op::divide, 0x037F, {0x0000000000000001, 0x0000}, {0xF0F0F0F0F0F0F0F1, 0x3FFF}, {0x0000000000000001, 0x0000}, 0x32},
};

std::string describe(Bits bits) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

// The software routine for a case: its result bits and flags.
Bits runSoft(const GoldenCase& c, bool portably, std::uint16_t* flags) {
  namespace soft = platform::soft;
  switch (c.op) {
    case Op::add: return soft::add(c.a, c.b, c.controlWord, flags);
    case Op::subtract: return soft::subtract(c.a, c.b, c.controlWord, flags);
    case Op::multiply: return soft::multiply(c.a, c.b, c.controlWord, flags);
    case Op::divide:
      return portably ? soft::dividePortably(c.a, c.b, c.controlWord, flags)
                      : soft::divide(c.a, c.b, c.controlWord, flags);
    case Op::toDouble: return {soft::toDouble(c.a, c.controlWord, flags), 0};
    case Op::toInt32:
      return {static_cast<std::uint32_t>(soft::toInt32(c.a, flags)), 0};
    case Op::fromDouble: return soft::fromDouble(c.a.significand, flags);
  }
  return {};
}

TEST(SoftGolden, ResultsAndFlagsAreTheX87s) {
  for (const GoldenCase& c : kCases) {
    for (bool portably : {false, true}) {
      std::uint16_t flags = 0;
      Bits result = runSoft(c, portably, &flags);
      EXPECT_EQ(describe(result), describe(c.result))
          << "op " << static_cast<int>(c.op) << " " << describe(c.a) << " , " << describe(c.b) << " portably "
          << portably;
      EXPECT_EQ(flags, c.flags) << "op " << static_cast<int>(c.op) << " " << describe(c.a) << " , "
                                << describe(c.b);
    }
  }
}

// The portable wide division against the plain 128-bit one, digit
// estimates that need correcting among them.
TEST(SoftGolden, PortableWideDivisionIsExact) {
  using platform::soft::u128;
  const std::uint64_t divisors[] = {0x8000000000000000, 0x8000000000000001, 0x80000000FFFFFFFF,
                                    0xFFFFFFFF00000001, 0xFFFFFFFFFFFFFFFF, 0xC000000000000000,
                                    0x0000000100000001, 0x00000000FFFFFFFF, 3};
  std::uint64_t state = 12345;
  for (std::uint64_t divisor : divisors) {
    for (int i = 0; i < 2000; ++i) {
      state = state * 6364136223846793005 + 1442695040888963407;
      std::uint64_t high = (state >> 1) % divisor;  // below the divisor: the quotient fits
      std::uint64_t low = state * 0x9E3779B97F4A7C15;
      if (i % 3 == 0) low = ~std::uint64_t{0};
      u128 numerator = (u128{high} << 64) | low;
      std::uint64_t remainder = 0;
      std::uint64_t quotient = platform::soft::divideWidePortable(numerator, divisor, &remainder);
      ASSERT_EQ(quotient, static_cast<std::uint64_t>(numerator / divisor)) << std::hex << high << ":" << low << " / " << divisor;
      ASSERT_EQ(remainder, static_cast<std::uint64_t>(numerator % divisor)) << std::hex << high << ":" << low << " / " << divisor;
    }
  }
}

// The portable wide multiplication against the plain 128-bit one, carries
// out of every partial product among them.
TEST(SoftGolden, PortableWideMultiplicationIsExact) {
  using platform::soft::u128;
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFF, 0x100000000, 0xFFFFFFFFFFFFFFFF, 0x8000000000000000,
                                 0xCCCCCCCCCCCCCCCD, 0x999999999999999A, 0xFFFFFFFF00000001};
  std::uint64_t state = 777;
  auto check = [](std::uint64_t a, std::uint64_t b) {
    std::uint64_t low = 0;
    std::uint64_t high = platform::soft::multiplyWidePortable(a, b, &low);
    u128 product = u128{a} * b;
    ASSERT_EQ(high, static_cast<std::uint64_t>(product >> 64)) << std::hex << a << " * " << b;
    ASSERT_EQ(low, static_cast<std::uint64_t>(product)) << std::hex << a << " * " << b;
  };
  for (std::uint64_t a : edges) {
    for (std::uint64_t b : edges) check(a, b);
  }
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005 + 1442695040888963407;
    std::uint64_t a = state ^ (state >> 29);
    state = state * 6364136223846793005 + 1442695040888963407;
    check(a | (i % 2 == 0 ? 0xFFFFFFFF00000000 : 0), state);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The table itself, against the x87 it came from.
TEST(SoftGolden, TableIsTheX87s) {
  using platform::X87Extended;
  for (const GoldenCase& c : kCases) {
    volatile std::uint64_t aSignificand = c.a.significand;
    volatile std::uint16_t aSignExponent = c.a.signExponent;
    volatile std::uint64_t bSignificand = c.b.significand;
    volatile std::uint16_t bSignExponent = c.b.signExponent;
    volatile std::uint64_t significand = 0;
    volatile std::uint16_t signExponent = 0;
    // The unit itself, whichever extended type the build computes in.
    platform::x87::fninit();
    platform::x87::fldcw(c.controlWord);
    X87Extended a = X87Extended::fromBits(aSignExponent, aSignificand);
    X87Extended b = X87Extended::fromBits(bSignExponent, bSignificand);
    switch (c.op) {
      case Op::toDouble: {
        volatile double stored = a.toDouble();
        double value = stored;
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        significand = bits;
        break;
      }
      case Op::toInt32: significand = static_cast<std::uint32_t>(a.toInt32()); break;
      case Op::fromDouble: {
        // The double's bits, not a double: one copied through the x87's
        // registers (on i386) would have a signalling NaN quieted on the way.
        volatile std::uint64_t loaded = aSignificand;
        double value;
        const std::uint64_t bits = loaded;
        std::memcpy(&value, &bits, sizeof value);
        X87Extended r = X87Extended::fromDouble(value);
        significand = r.significand();
        signExponent = r.signExponent();
        break;
      }
      default: {
        X87Extended r = c.op == Op::add        ? a + b
                        : c.op == Op::subtract ? a - b
                        : c.op == Op::multiply ? a * b
                                               : a / b;
        significand = r.significand();
        signExponent = r.signExponent();
      }
    }
    auto flags = static_cast<std::uint16_t>(platform::x87::fnstsw() & 0x3F);
    platform::x87::fninit();
    EXPECT_EQ(describe({significand, signExponent}), describe(c.result)) << describe(c.a) << " , " << describe(c.b);
    EXPECT_EQ(flags, c.flags) << describe(c.a) << " , " << describe(c.b);
  }
}
#endif

}  // namespace
