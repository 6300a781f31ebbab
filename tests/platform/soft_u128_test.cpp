// Pair128, the 128-bit integer of 32-bit builds, against the compiler's own
// unsigned __int128 wherever that exists: every operator, on operands drawn
// from the edges (zero, one, all ones, single bits, a word or a 32-bit half
// empty) and from plain random values, so that every branch of the shifts,
// the carries and the divisions is taken. A 32-bit build has no reference
// to compare with; it runs the software type's tests on the pair instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/soft/soft_u128.h"
#include "support/random.h"

namespace {

using platform::soft::Pair128;

#if defined(__SIZEOF_INT128__)

using Builtin = unsigned __int128;

using test_support::Random;

Builtin wordsOf(std::uint64_t high, std::uint64_t low) { return Builtin{high} << 64 | low; }

Builtin operand(Random& random) {
  const std::uint64_t a = random.next();
  const std::uint64_t b = random.next();
  switch (random.below(12)) {
    case 0: return random.below(3);                                       // 0, 1, 2
    case 1: return ~Builtin{0} - random.below(3);                         // all ones, nearly
    case 2: return Builtin{1} << random.below(128);                       // one bit
    case 3: return (Builtin{1} << random.below(128)) - 1;                 // a run of ones
    case 4: return a;                                                     // the high word empty
    case 5: return a & 0xFFFFFFFF;                                        // below 2^32
    case 6: return wordsOf(a, 0);                                         // the low word empty
    case 7: return wordsOf(a & 0xFFFFFFFF, b);                            // the high word's top half empty
    case 8: return wordsOf(a >> random.below(64), b) >> random.below(64);  // any length
    default: return wordsOf(a, b);
  }
}

Pair128 pairOf(Builtin value) {
  return Pair128::fromWords(static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value));
}

std::string hex(Builtin value) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(value >> 64),
                static_cast<unsigned long long>(value));
  return text;
}

#define EXPECT_SAME(pair, builtin, what)                                                          \
  do {                                                                                            \
    const Pair128 got = (pair);                                                                   \
    const Builtin want = (builtin);                                                               \
    if (got.high() != static_cast<std::uint64_t>(want >> 64) || got.low() != static_cast<std::uint64_t>(want)) { \
      ADD_FAILURE() << what << ": " << hex(a) << ", " << hex(b) << ": got "                      \
                    << hex(wordsOf(got.high(), got.low())) << ", want " << hex(want);             \
      ++failures;                                                                                 \
    }                                                                                             \
  } while (false)

constexpr int kRounds = 2000000;

TEST(Pair128, ArithmeticAndBitsMatchTheBuiltInType) {
  Random random(128);
  int failures = 0;
  for (int i = 0; i < kRounds && failures < 10; ++i) {
    const Builtin a = operand(random);
    const Builtin b = operand(random);
    const Pair128 x = pairOf(a);
    const Pair128 y = pairOf(b);
    EXPECT_SAME(x + y, a + b, "+");
    EXPECT_SAME(x - y, a - b, "-");
    EXPECT_SAME(x * y, a * b, "*");
    EXPECT_SAME(x & y, a & b, "&");
    EXPECT_SAME(x | y, a | b, "|");
    EXPECT_SAME(x ^ y, a ^ b, "^");
    EXPECT_SAME(~x, ~a, "~");
    EXPECT_SAME(-x, -a, "unary -");
    const int count = random.below(128);
    EXPECT_SAME(x << count, a << count, "<< " + std::to_string(count));
    EXPECT_SAME(x >> count, a >> count, ">> " + std::to_string(count));
    if ((x < y) != (a < b) || (x == y) != (a == b) || (x >= y) != (a >= b) || (x != y) != (a != b)) {
      ADD_FAILURE() << "comparison: " << hex(a) << ", " << hex(b);
      ++failures;
    }
    // As the software type writes them: a 64-bit operand widened, and the
    // low word or the truth taken back.
    const std::uint64_t word = static_cast<std::uint64_t>(b);
    EXPECT_SAME(x * word, a * word, "* a word");
    EXPECT_SAME(x - 1, a - 1, "- 1");
    if (static_cast<std::uint64_t>(x) != static_cast<std::uint64_t>(a) ||
        static_cast<bool>(x) != static_cast<bool>(a) || static_cast<int>(x) != static_cast<int>(a)) {
      ADD_FAILURE() << "narrowing: " << hex(a);
      ++failures;
    }
  }
}

TEST(Pair128, DivisionMatchesTheBuiltInType) {
  Random random(5);
  int failures = 0;
  for (int i = 0; i < kRounds && failures < 10; ++i) {
    const Builtin a = operand(random);
    Builtin b = operand(random);
    if (b == 0) b = 1;
    EXPECT_SAME(pairOf(a) / pairOf(b), a / b, "/");
    EXPECT_SAME(pairOf(a) % pairOf(b), a % b, "%");
  }
  // The divisors the software type divides by, on any numerator.
  for (const std::uint64_t divisor : {1ull, 3ull, 5ull, 10ull, 125ull, 0xFFFFFFFFull, 0x100000000ull}) {
    for (int i = 0; i < 10000 && failures < 10; ++i) {
      const Builtin a = operand(random);
      const Builtin b = divisor;
      EXPECT_SAME(pairOf(a) / divisor, a / divisor, "/ a constant");
      EXPECT_SAME(pairOf(a) % divisor, a % divisor, "% a constant");
    }
  }
}

// Widening from every integer type, negative ones sign-extended.
TEST(Pair128, IntegersWidenAsIntoTheBuiltInType) {
  const Builtin a = 0;
  const Builtin b = 0;
  int failures = 0;
  EXPECT_SAME(Pair128(-1), static_cast<Builtin>(-1), "int -1");
  EXPECT_SAME(Pair128(std::int64_t{-5}), static_cast<Builtin>(std::int64_t{-5}), "int64 -5");
  EXPECT_SAME(Pair128(std::int8_t{-128}), static_cast<Builtin>(std::int8_t{-128}), "int8 -128");
  EXPECT_SAME(Pair128(0xFFFFFFFFu), static_cast<Builtin>(0xFFFFFFFFu), "unsigned");
  EXPECT_SAME(Pair128(~std::uint64_t{0}), static_cast<Builtin>(~std::uint64_t{0}), "uint64");
  EXPECT_SAME(Pair128(true), static_cast<Builtin>(true), "bool");
  EXPECT_SAME(Pair128(1) - 2, Builtin{1} - 2, "1 - 2");
}

// To double, rounded to nearest with ties to even: bit patterns exactly on,
// just above and just below the halfway points, at every length.
TEST(Pair128, ConversionToDoubleRoundsAsTheBuiltInType) {
  Random random(53);
  int failures = 0;
  auto check = [&](Builtin value) {
    const double got = static_cast<double>(pairOf(value));
    const double want = static_cast<double>(value);
    if (std::memcmp(&got, &want, sizeof got) != 0) {
      ADD_FAILURE() << "to double: " << hex(value) << ": got " << got << ", want " << want;
      ++failures;
    }
  };
  for (int length = 1; length <= 128; ++length) {
    const Builtin top = Builtin{1} << (length - 1);
    for (int round = 0; round < 2000 && failures < 10; ++round) {
      Builtin value = top | (operand(random) & (top - 1));
      if (length > 54 && round % 4 != 0) {
        // Force the bits below the 53 kept ones near the halfway point.
        const int dropped = length - 53;
        const Builtin half = Builtin{1} << (dropped - 1);
        value = (value & ~((Builtin{1} << dropped) - 1)) | half;
        if (round % 4 == 2) value += 1;
        if (round % 4 == 3) value -= 1;
      }
      check(value);
    }
  }
  check(0);
  check(~Builtin{0});
}

#else

TEST(Pair128, ArithmeticAndBitsMatchTheBuiltInType) {
  GTEST_SKIP() << "no built-in 128-bit type to compare with on this processor";
}

#endif

}  // namespace
