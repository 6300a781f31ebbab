// The software extended type against the x87 unit, operation by operation:
// the same bits and the same six exception flags, on
// operands from a seeded generator that favours the edges; and formatReal
// through each type, text for text. CALCOMB_DIFFERENTIAL_PAIRS sets the
// number of operand pairs per operation (10^6 unless given; CI runs 10^7),
// and a tenth as many values are formatted.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/format_real_impl.h"
#include "platform/float_unit.h"
#include "platform/product_run.h"
#include "platform/soft/soft_arithmetic.h"
#include "platform/soft/soft_control.h"
#include "platform/soft/soft_extended.h"
#include "platform/x87/x87_extended.h"
#include "support/random.h"

namespace {

using platform::SoftExtended;
using platform::X87Extended;
using platform::soft::Bits;
using platform::soft::u128;

constexpr std::uint16_t kComparedFlags = platform::soft::kAllExceptions;

long pairsPerOperation() {
  const char* text = std::getenv("CALCOMB_DIFFERENTIAL_PAIRS");
  long pairs = text ? std::atol(text) : 0;
  return pairs > 0 ? pairs : 1000000;
}

using test_support::Random;

constexpr int kBias = 16383;
constexpr std::uint64_t kJ = std::uint64_t{1} << 63;

Bits make(bool sign, int exponent, std::uint64_t significand) {
  return {significand, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | (exponent & 0x7FFF))};
}

Bits fromDoubleBits(std::uint64_t bits) {
  std::uint16_t flags = 0;
  return platform::soft::fromDouble(bits, &flags);
}

// One operand, drawn from the edge classes and from plain random values.
Bits operand(Random& random) {
  bool sign = random.next() & 1;
  std::uint64_t bits = random.next();
  switch (random.below(16)) {
    case 0: return make(sign, 0, 0);                                        // zeros
    case 1: return fromDoubleBits((bits & 0x800FFFFFFFFFFFFF) | 1);        // subnormal doubles
    case 2: return make(sign, kBias + random.below(200) - 100, kJ);        // powers of two
    case 3: {                                                               // powers of ten
      static const double kTens[] = {1e0, 1e1, 1e2, 1e5, 1e10, 1e15, 1e16, 1e17, 1e22, 1e-1, 1e-5, 1e-15};
      double ten = kTens[random.below(12)];
      std::uint64_t tenBits;
      std::memcpy(&tenBits, &ten, 8);
      Bits result = fromDoubleBits(tenBits);
      result.signExponent |= sign ? 0x8000 : 0;
      return result;
    }
    case 4:  // a halfway case for the store: 53 bits, then 1000...
      return make(sign, kBias + random.below(2100) - 1050, kJ | (bits & ~std::uint64_t{0x7FF}) | 0x400);
    case 5:  // halfway-prone: short significands whose products and sums tie at bit 64
      return make(sign, kBias + random.below(140) - 70, kJ | (bits << 32 >> 1 & ~std::uint64_t{0}) | (bits & 1));
    case 6:  // next to the double overflow threshold
      return make(sign, kBias + 1023 + random.below(3) - 1, ~std::uint64_t{0} - (bits & 0xFFF));
    case 7:  // near the top of the extended range
      return make(sign, 0x7FFE - random.below(70), kJ | bits);
    case 8:  // near the bottom: extended denormals and the smallest normals
      return make(sign, random.below(70), (random.next() & 1 ? kJ : 0) | (bits >> random.below(64)));
    case 9:  // infinities
      return make(sign, 0x7FFF, kJ);
    case 10:  // NaNs, quiet and signalling, any payload
      return make(sign, 0x7FFF, kJ | (bits >> 1) | (random.next() & 1 ? 0 : 1));
    case 11:  // any encoding at all, the unsupported ones included
      return make(sign, static_cast<int>(random.next()), bits);
    case 12:  // whole numbers as the dialogue makes them
      return platform::soft::fromInt32(static_cast<std::int32_t>(bits) >> random.below(32));
    default: {  // random finite doubles and random extended values
      if (random.next() & 1) return fromDoubleBits(bits);
      return make(sign, kBias + random.below(600) - 300, kJ | bits);
    }
  }
}

// The x87 side runs under exactly the control word asked for, with its flags
// cleared before; the volatile operands keep the operation between the two.
template <typename Operation>
auto onX87(std::uint16_t controlWord, std::uint16_t* flags, Operation operation) {
  platform::resetFloatUnit(controlWord);
  auto result = operation();
  *flags = platform::exceptionFlags();
  platform::resetFloatUnit(0x037F);
  return result;
}

struct Volatile {
  volatile std::uint64_t significand;
  volatile std::uint16_t signExponent;
  void set(Bits bits) {
    significand = bits.significand;
    signExponent = bits.signExponent;
  }
  X87Extended get() const { return X87Extended::fromBits(signExponent, significand); }
};

std::string describe(Bits bits) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

Bits bitsOf(X87Extended value) { return {value.significand(), value.signExponent()}; }

// The x87's store of value to a double, as its bits. toDouble() would do,
// but where a returned double comes back in an x87 register (i386), its load
// there raises the denormal flag for a subnormal and quiets a signalling
// NaN: the store's bits and flags are the store's alone here.
std::uint64_t storedByX87(X87Extended value) {
#if defined(__i386__)
  long double extended;
  static_assert(sizeof extended == sizeof value);
  std::memcpy(&extended, &value, sizeof extended);
  std::uint64_t bits;
  asm volatile("fstpl %0\n\tfwait" : "=m"(bits) : "t"(extended) : "st", "memory");
  return bits;
#else
  return std::bit_cast<std::uint64_t>(value.toDouble());
#endif
}

bool sameBits(Bits a, Bits b) { return a.significand == b.significand && a.signExponent == b.signExponent; }

// Nearest-even at 64 bits is what the run uses; the others the software type
// supports as well.
struct ControlCase {
  std::uint16_t controlWord;
  long divisor;  // of the pair count
};
constexpr ControlCase kControlWords[] = {
    {0x037F, 1},   // 64 bits, nearest-even, all masked
    {0x077F, 10},  // rounding down
    {0x0B7F, 10},  // rounding up
    {0x0F7F, 10},  // toward zero
    {0x027F, 10},  // 53 bits
    {0x007F, 10},  // 24 bits
};

enum class Op { add, subtract, multiply, divide };

TEST(ExtendedDifferential, ArithmeticMatchesTheX87) {
  const long pairs = pairsPerOperation();
  Random random(20261215);
  Volatile x;
  Volatile y;
  Volatile out;
  int failures = 0;
  for (const ControlCase& control : kControlWords) {
    for (Op op : {Op::add, Op::subtract, Op::multiply, Op::divide}) {
      for (long i = 0; i < pairs / control.divisor && failures < 10; ++i) {
        Bits a = operand(random);
        Bits b = operand(random);
        if (random.below(8) == 0) b = {a.significand, static_cast<std::uint16_t>(a.signExponent ^ (random.next() & 0x8000))};
        if ((op == Op::multiply || op == Op::divide) && random.below(6) == 0) {
          b = make(random.next() & 1, kBias + 3, 0xA000000000000000);  // ten: the formatter's steps
        }
        if (op == Op::add && random.below(4) == 0) {
          // An exact tie at the 64th bit: b is half a unit in the last place of a.
          a = make(random.next() & 1, kBias + random.below(100) - 50, kJ | random.next());
          b = make(random.next() & 1, (a.signExponent & 0x7FFF) - 64, kJ);
        }
        if ((op == Op::add || op == Op::subtract) && random.below(16) == 0) {
          // Near-total cancellation across a binade: a is 2^63 or one more,
          // b all ones or nearly, one binade down, so little but the lowest
          // bits is left.
          const bool sign = random.next() & 1;
          const int exponent = kBias + random.below(100) - 50;
          a = make(sign, exponent, kJ | random.below(2));
          b = make(op == Op::add ? !sign : sign, exponent - 1, ~std::uint64_t{0} - random.below(4));
        }
        x.set(a);
        y.set(b);
        std::uint16_t hardFlags = 0;
        onX87(control.controlWord, &hardFlags, [&] {
          X87Extended p = x.get();
          X87Extended q = y.get();
          X87Extended r = op == Op::add        ? p + q
                          : op == Op::subtract ? p - q
                          : op == Op::multiply ? p * q
                                               : p / q;
          out.set(bitsOf(r));
          return 0;
        });
        Bits hard{out.significand, out.signExponent};
        std::uint16_t softFlags = 0;
        Bits soft = op == Op::add        ? platform::soft::add(a, b, control.controlWord, &softFlags)
                    : op == Op::subtract ? platform::soft::subtract(a, b, control.controlWord, &softFlags)
                    : op == Op::multiply ? platform::soft::multiply(a, b, control.controlWord, &softFlags)
                                         : platform::soft::divide(a, b, control.controlWord, &softFlags);
        // The portable wide division, as AArch64 and WebAssembly divide.
        std::uint16_t portableFlags = 0;
        Bits portable = op == Op::divide ? platform::soft::dividePortably(a, b, control.controlWord, &portableFlags)
                                         : soft;
        if (op != Op::divide) portableFlags = softFlags;
        // Both forms of the fast division by ten, where they apply: the one
        // this processor uses is in the type below, the other is
        // WebAssembly's.
        if (op == Op::divide) {
          for (auto byTen : {platform::soft::fast::divideByTen<platform::soft::fast::tenthByProducts>,
                             platform::soft::fast::divideByTen<platform::soft::fast::tenthByFive>}) {
            platform::soft::controlWord = control.controlWord;
            std::uint16_t tenFlags = 0;
            Bits tenth;
            const bool applied = byTen(a, b, &tenth, &tenFlags);
            platform::soft::controlWord = 0x037F;
            if (applied && (!sameBits(tenth, soft) || tenFlags != softFlags)) {
              ++failures;
              ADD_FAILURE() << "by ten: " << describe(a) << " -> " << describe(tenth) << " flags " << tenFlags
                            << ", exact " << describe(soft) << " flags " << softFlags;
            }
          }
        }
        // The type itself, with its inline fast paths, must agree too, and
        // keep the flags for exceptionFlags.
        platform::soft::controlWord = control.controlWord;
        platform::soft::statusFlags = 0;
        SoftExtended p = SoftExtended::fromBits(a.signExponent, a.significand);
        SoftExtended q = SoftExtended::fromBits(b.signExponent, b.significand);
        SoftExtended r = op == Op::add ? p + q : op == Op::subtract ? p - q : op == Op::multiply ? p * q : p / q;
        std::uint16_t typeFlags = platform::soft::statusFlags;
        platform::soft::controlWord = 0x037F;
        bool same = sameBits(hard, soft) && sameBits(soft, {r.significand(), r.signExponent()}) &&
                    sameBits(soft, portable) && (hardFlags & kComparedFlags) == (softFlags & kComparedFlags) &&
                    typeFlags == softFlags && portableFlags == softFlags;
        if (!same) {
          ++failures;
          ADD_FAILURE() << "op " << static_cast<int>(op) << " cw " << std::hex << control.controlWord << ": "
                        << describe(a) << " , " << describe(b) << " -> x87 " << describe(hard) << " flags "
                        << hardFlags << ", soft " << describe(soft) << " flags " << softFlags << ", type "
                        << describe({r.significand(), r.signExponent()}) << " flags " << typeFlags
                        << ", portable " << describe(portable) << " flags " << portableFlags;
        }
      }
    }
  }
}

TEST(ExtendedDifferential, ConversionsAndComparisonsMatchTheX87) {
  const long pairs = pairsPerOperation();
  Random random(4243);
  Volatile x;
  Volatile y;
  volatile std::uint64_t storedBits;
  volatile std::int32_t whole;
  volatile int order;
  int failures = 0;
  for (const ControlCase& control : kControlWords) {
    for (long i = 0; i < pairs / control.divisor && failures < 10; ++i) {
      Bits a = operand(random);
      Bits b = random.below(8) == 0 ? a : operand(random);
      x.set(a);
      y.set(b);

      // The store to a double.
      std::uint16_t hardFlags = 0;
      onX87(control.controlWord, &hardFlags, [&] {
        storedBits = storedByX87(x.get());
        return 0;
      });
      std::uint64_t hardBits = storedBits;
      std::uint16_t softFlags = 0;
      std::uint64_t softBits = platform::soft::toDouble(a, control.controlWord, &softFlags);
      // The type, with its fast path, too.
      platform::soft::controlWord = control.controlWord;
      platform::soft::statusFlags = 0;
      double typeDouble = SoftExtended::fromBits(a.signExponent, a.significand).toDouble();
      std::uint16_t typeFlags = platform::soft::statusFlags;
      platform::soft::controlWord = 0x037F;
      std::uint64_t typeBits;
      std::memcpy(&typeBits, &typeDouble, 8);
      if (hardBits != softBits || typeBits != softBits || (hardFlags & kComparedFlags) != (softFlags & kComparedFlags) ||
          typeFlags != softFlags) {
        ++failures;
        ADD_FAILURE() << "store cw " << std::hex << control.controlWord << ": " << describe(a) << " -> x87 "
                      << hardBits << " flags " << hardFlags << ", soft " << softBits << " flags " << softFlags
                      << ", type " << typeBits << " flags " << typeFlags;
      }

      // Whole numbers, toward zero; only the run's word, since the
      // conversion sets its own rounding.
      if (control.controlWord == 0x037F) {
        Bits small = make(a.signExponent >> 15, kBias + random.below(40) - 4, a.significand);
        if (random.below(2) == 0) small = a;
        x.set(small);
        onX87(control.controlWord, &hardFlags, [&] {
          whole = x.get().toInt32();
          return 0;
        });
        softFlags = 0;
        std::int32_t softWhole = platform::soft::toInt32(small, &softFlags);
        platform::soft::statusFlags = 0;
        std::int32_t typeWhole = SoftExtended::fromBits(small.signExponent, small.significand).toInt32();
        std::uint16_t typeFlags = platform::soft::statusFlags;
        if (whole != softWhole || typeWhole != softWhole || (hardFlags & kComparedFlags) != (softFlags & kComparedFlags) ||
            typeFlags != softFlags) {
          ++failures;
          ADD_FAILURE() << "toInt32 " << describe(small) << " -> x87 " << whole << " flags " << hardFlags
                        << ", soft " << softWhole << " flags " << softFlags << ", type flags " << typeFlags;
        }
        x.set(a);
      }

      // Comparisons: ordering ones signal on any NaN, equality on signalling ones.
      for (bool ordering : {true, false}) {
        onX87(control.controlWord, &hardFlags, [&] {
          X87Extended p = x.get();
          X87Extended q = y.get();
          order = ordering ? (p < q ? -1 : p > q ? 1 : p >= q ? 0 : 2)  // each operator checked below
                           : (p == q ? 0 : p != q ? 1 : 3);
          return 0;
        });
        int hardOrder = order;
        softFlags = 0;
        int softCompare = platform::soft::compare(a, b, ordering, &softFlags);
        int softOrder = ordering ? softCompare : (softCompare == 0 ? 0 : 1);
        SoftExtended p = SoftExtended::fromBits(a.signExponent, a.significand);
        SoftExtended q = SoftExtended::fromBits(b.signExponent, b.significand);
        int typeOrder = ordering ? (p < q ? -1 : p > q ? 1 : p >= q ? 0 : 2) : (p == q ? 0 : p != q ? 1 : 3);
        EXPECT_EQ(typeOrder, softOrder) << describe(a) << " , " << describe(b);
        // The x87 flags accumulate over the two or three comparisons made.
        if (hardOrder != softOrder || (hardFlags & kComparedFlags) != (softFlags & kComparedFlags)) {
          ++failures;
          ADD_FAILURE() << (ordering ? "ordering " : "equality ") << describe(a) << " , " << describe(b)
                        << " -> x87 " << hardOrder << " flags " << hardFlags << ", soft " << softOrder
                        << " flags " << softFlags;
        }
      }
    }
  }
}

// The chain of tenths against one exact division after another, and the
// ring's margin, need no x87: tests/platform/fast_layer_checks.h.

// A factor and a double significand (53 bits) whose exact product lies
// near a tie for the store's rounding, but not on it: so near that the
// first rounding, to 64 bits, makes it the tie. The significand's low bits
// are solved for (the factor is odd, so it has an inverse modulo 2^64).
void nearTie(Random& random, std::int32_t* factor, std::uint64_t* significand) {
  using platform::soft::u128;
  for (;;) {
    const auto whole = static_cast<std::uint32_t>(random.next() >> (38 + random.below(13))) | 1 | (1u << 13);
    std::uint64_t inverse = whole;
    for (int i = 0; i < 5; ++i) inverse *= 2 - whole * inverse;
    std::uint64_t value = (random.next() >> 11) | (std::uint64_t{1} << 52);
    auto droppedBits = [&](std::uint64_t v) {
      const u128 product = u128{v} * whole;
      const auto high = static_cast<std::uint64_t>(product >> 64);
      const int length = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(product));
      return length - 53;
    };
    const int dropped = droppedBits(value);
    const std::uint64_t mask = (std::uint64_t{1} << dropped) - 1;
    const std::uint64_t offset = 1 + (random.next() & ((std::uint64_t{1} << (dropped - 12)) - 1));
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const std::uint64_t rest = random.next() & 1 ? half + offset : half - offset;
    value = (value & ~mask) | ((rest * inverse) & mask);
    if (droppedBits(value) == dropped) {  // else the new low bits changed the length: again
      *factor = static_cast<std::int32_t>(whole);
      *significand = value;
      return;
    }
  }
}

// A factor and a double significand whose product lies just below a power
// of two, by nearly half the spacing of the doubles there: the product
// rounds to the power of two, with an error smaller than half its own unit
// but near a tie in the binade below.
void belowPowerOfTwo(Random& random, std::int32_t* factor, std::uint64_t* significand) {
  for (;;) {
    const auto whole = static_cast<std::uint32_t>(random.next() >> 43) | 1 | (1u << 20);  // 21 bits
    const u128 power = static_cast<u128>(1) << 73;
    const auto value = static_cast<std::uint64_t>(power / whole);
    const auto rest = static_cast<std::uint64_t>(power % whole);  // the product is 2^73 - rest
    if (rest < (std::uint64_t{1} << 19) && rest > (std::uint64_t{1} << 19) - 512) {
      *factor = static_cast<std::int32_t>(whole);
      *significand = value;
      return;
    }
  }
}

// The x87 type reads a whole value that fits off its bits and leaves every
// other to the unit's store: each side of that line, under every control
// word, against the reference's integer and flags, and a whole one against
// the integer it was made from.
TEST(ExtendedDifferential, WholeConversionMatchesTheReference) {
  Random random(4247);
  std::vector<Bits> cases = {
      make(false, 0, 0),        make(true, 0, 0),                // the zeros
      make(false, kBias + 30, ~std::uint64_t{0} << 33),          // 2^31 - 1
      make(true, kBias + 31, kJ),                                // -2^31, by the unit
      make(false, kBias + 31, kJ),                               // 2^31: invalid
      make(false, kBias - 1, kJ),       make(true, kBias - 1, kJ | (kJ >> 1)),  // 0.5, -0.75
      make(false, kBias + 3, kJ >> 1),                           // an unnormal
      make(false, kBias + 3, kJ | 1),                            // 8 and a little
  };
  const std::size_t madeFrom = cases.size();  // the integers' values from here on
  std::vector<std::int32_t> made;
  for (int i = 0; i < 4000; ++i) {
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(random.next()));
    for (std::int32_t value : {n, n % 1000}) {  // any, and the digits' and counts' sizes
      cases.push_back(bitsOf(X87Extended::fromInt32(value)));
      made.push_back(value);
    }
  }
  Volatile x;
  volatile std::int32_t whole;
  int failures = 0;
  for (const ControlCase& control : kControlWords) {
    for (std::size_t i = 0; i < cases.size() && failures < 10; ++i) {
      x.set(cases[i]);
      std::uint16_t hardFlags = 0;
      onX87(control.controlWord, &hardFlags, [&] {
        whole = x.get().toInt32();
        return 0;
      });
      std::uint16_t softFlags = 0;
      const std::int32_t softWhole = platform::soft::toInt32(cases[i], &softFlags);
      if (whole != softWhole || (hardFlags & kComparedFlags) != (softFlags & kComparedFlags) ||
          (i >= madeFrom && whole != made[i - madeFrom])) {
        ++failures;
        ADD_FAILURE() << "toInt32 cw " << std::hex << control.controlWord << ": " << describe(cases[i]) << " -> x87 "
                      << whole << " flags " << hardFlags << ", soft " << softWhole << " flags " << softFlags;
      }
    }
  }
}

// The type's quiet runs of the dialogue's steps, value := factor * value:
// one run alone, and its one step.
std::int32_t quietRun(std::int32_t factor, std::int32_t decrement, std::int32_t steps, double* value) {
  platform::ProductRun runs[] = {{factor, decrement, *value}};
  const std::int32_t taken = SoftExtended::productsQuietly(runs, steps);
  *value = runs[0].value;
  return taken;
}
bool quietStep(std::int32_t factor, double value, double* result) {
  *result = value;
  return quietRun(factor, 0, 1, result) == 1;
}

// The dialogue's step, value := factor * value: the type's quiet routine,
// where it takes the step, against the x87's load, multiply and store. Odd
// significands of every length and odd factors make products that end
// exactly at each bit, ties for both roundings among them; an eighth are
// near ties, which only the first rounding makes ties, and some more lie
// just below a power of two, near a tie of the binade below.
TEST(ExtendedDifferential, QuietProductMatchesTheX87) {
  const long pairs = pairsPerOperation();
  Random random(1715);
  volatile std::int32_t factorIn;
  volatile double valueIn;
  volatile double stored;
  int failures = 0;
  for (const ControlCase& control : kControlWords) {
    long taken = 0;
    const long count = pairs / control.divisor;
    for (long i = 0; i < count && failures < 10; ++i) {
      std::int32_t factor;
      std::uint64_t valueBits;
      const int bits = 1 + random.below(53);
      const int exponent = random.below(8) == 0 ? random.below(2047) : 1023 + random.below(1200) - 600;
      std::uint64_t significand = (random.next() >> (64 - bits)) | 1 | (std::uint64_t{1} << (bits - 1));
      valueBits = (random.next() & 0x8000000000000000) | static_cast<std::uint64_t>(exponent) << 52 |
                  ((significand << (53 - bits)) & 0xFFFFFFFFFFFFF);
      if (exponent == 0 && random.below(2) == 0) valueBits &= 0x8000000000000000;  // zeros
      switch (random.below(4)) {
        case 0: factor = static_cast<std::int32_t>(random.next()); break;
        case 1: factor = static_cast<std::int16_t>(random.next()); break;  // the dialogue's range
        case 2: factor = static_cast<std::int32_t>((random.next() >> (33 + random.below(31))) | 1); break;
        default: factor = random.below(64) == 0 ? 0 : static_cast<std::int32_t>(1 + random.below(200)); break;
      }
      if (random.below(8) == 0) {
        std::uint64_t nearTieSignificand;
        nearTie(random, &factor, &nearTieSignificand);
        valueBits = (valueBits & 0xFFF0000000000000) | (nearTieSignificand & 0xFFFFFFFFFFFFF);
      } else if (random.below(64) == 0) {
        std::uint64_t belowSignificand;
        belowPowerOfTwo(random, &factor, &belowSignificand);
        valueBits = (valueBits & 0xFFF0000000000000) | (belowSignificand & 0xFFFFFFFFFFFFF);
      }
      if (random.next() & 1) factor = factor == INT32_MIN ? factor : -factor;
      factorIn = factor;
      std::memcpy(const_cast<double*>(&valueIn), &valueBits, 8);

      std::uint16_t hardFlags = 0;
      onX87(control.controlWord, &hardFlags, [&] {
        stored = (X87Extended::fromInt32(factorIn) * X87Extended::fromDouble(valueIn)).toDouble();
        return 0;
      });
      const double hard = stored;
      platform::soft::controlWord = control.controlWord;
      platform::soft::statusFlags = 0;
      double quiet = 0;
      const bool tookIt = quietStep(factor, valueIn, &quiet);
      const std::uint16_t typeFlags = platform::soft::statusFlags;
      platform::soft::controlWord = 0x037F;
      if (!tookIt) {
        EXPECT_EQ(typeFlags, 0) << "declined, yet flags were set";
        continue;
      }
      ++taken;
      if (std::memcmp(&hard, &quiet, 8) != 0 || (hardFlags & kComparedFlags) != typeFlags) {
        ++failures;
        std::uint64_t hardBits;
        std::uint64_t quietBits;
        std::memcpy(&hardBits, &hard, 8);
        std::memcpy(&quietBits, &quiet, 8);
        ADD_FAILURE() << "cw " << std::hex << control.controlWord << ": " << std::dec << factor << " * " << std::hex
                      << valueBits << " -> x87 " << hardBits << " flags " << hardFlags << ", quiet " << quietBits
                      << " flags " << typeFlags;
      }
    }
    // The run's word is the one the routine is for: most steps go through it.
    if (control.controlWord == 0x037F) {
      EXPECT_GT(taken, count / 2);
    } else {
      EXPECT_EQ(taken, 0) << "taken under cw " << std::hex << control.controlWord;
    }
  }
}

// Products that are zeros, which the quiet step takes beside its doubles:
// a factor of 0, and a value of ±0, against every kind of other operand.
// Those with the other operand finite and not subnormal must be taken; a
// subnormal raises denormal-operand on the x87's load, and an infinity
// times 0 is invalid, which a step taken would miss.
TEST(ExtendedDifferential, ZeroProductsMatchTheX87) {
  const std::uint64_t kValues[] = {
      0x0000000000000000, 0x8000000000000000,  // ±0
      0x3FF0000000000000, 0xC0F86A0000000000,  // normal
      0x0010000000000000, 0x7FEFFFFFFFFFFFFF,  // the ends of the normal range
      0x0000000000000001, 0x800FFFFFFFFFFFFF,  // subnormal
      0x7FF0000000000000, 0xFFF8000000000000,  // infinity, NaN
  };
  const std::int32_t kFactors[] = {0, 1, -1, 170, -20, INT32_MIN, INT32_MAX};
  volatile std::int32_t factorIn;
  volatile double valueIn;
  volatile double stored;
  for (std::uint64_t valueBits : kValues) {
    for (std::int32_t factor : kFactors) {
      const double value = std::bit_cast<double>(valueBits);
      if (factor != 0 && (valueBits << 1) != 0) continue;  // not a zero product
      factorIn = factor;
      valueIn = value;
      std::uint16_t hardFlags = 0;
      onX87(0x037F, &hardFlags, [&] {
        stored = (X87Extended::fromInt32(factorIn) * X87Extended::fromDouble(valueIn)).toDouble();
        return 0;
      });
      const double hard = stored;
      platform::soft::controlWord = 0x037F;
      platform::soft::statusFlags = 0;
      double quiet = 0;
      const bool tookIt = quietStep(factor, value, &quiet);
      const std::uint16_t typeFlags = platform::soft::statusFlags;
      const std::uint64_t exponent = valueBits >> 52 & 0x7FF;
      const bool zero = (valueBits << 1) == 0;
      // A factor of 0 on a finite value is taken where doubles are rounded
      // to 53 bits as they go (not on i386, whose doubles are evaluated in
      // the x87's registers).
      if (zero || (FLT_EVAL_METHOD == 0 && exponent != 0 && exponent != 0x7FF)) {
        EXPECT_TRUE(tookIt) << factor << " * " << std::hex << valueBits << " declined";
      }
      if (tookIt) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(quiet), std::bit_cast<std::uint64_t>(hard))
            << factor << " * " << std::hex << valueBits;
        EXPECT_EQ(typeFlags, hardFlags & kComparedFlags) << factor << " * " << std::hex << valueBits;
      }
    }
  }
}

// A run of the dialogue's steps on the x87, one after another: the value
// after `steps` of them, and their flags.
double x87Run(std::int32_t first, std::int32_t decrement, std::int32_t steps, double start, std::uint16_t* flags) {
  volatile std::int32_t factorIn;
  volatile double valueIn;
  volatile double stored;
  double hard = start;
  for (std::int64_t step = 0; step < steps; ++step) {
    factorIn = static_cast<std::int32_t>(first - step * decrement);
    valueIn = hard;
    std::uint16_t stepFlags = 0;
    onX87(0x037F, &stepFlags, [&] {
      stored = (X87Extended::fromInt32(factorIn) * X87Extended::fromDouble(valueIn)).toDouble();
      return 0;
    });
    hard = stored;
    *flags |= stepFlags & kComparedFlags;
  }
  return hard;
}

// A run of the dialogue's steps from a random start: a factor of either
// sign less by 1 or 0 each time, from 1, any double, or a value near a tie.
platform::ProductRun randomRun(Random& random) {
  const std::int32_t first = static_cast<std::int16_t>(random.next()) / (random.below(2) == 0 ? 1 : 200);
  const std::int32_t decrement = random.below(3) == 0 ? 0 : 1;
  double start = 1;
  if (random.below(4) == 0) {
    start = std::bit_cast<double>(random.next());
  } else if (random.below(3) == 0) {
    std::int32_t factor;
    std::uint64_t significand;
    nearTie(random, &factor, &significand);
    start = std::bit_cast<double>((static_cast<std::uint64_t>(1023 + random.below(40)) << 52) |
                                  (significand & 0xFFFFFFFFFFFFF));
  }
  return {first, decrement, start};
}

// Runs of the dialogue's steps as the type takes them in one call, one run
// alone or two side by side: every step taken as the x87's, for each run as
// many, with the flags of those steps alone, and, short of the steps asked
// for, a stop where the single quiet step of one of the runs stops too.
// Runs that reach zero, overflow, pass near ties and start from any double.
TEST(ExtendedDifferential, QuietRunMatchesTheX87) {
  const long cases = pairsPerOperation() / 100;
  Random random(2026);
  int failures = 0;
  for (long i = 0; i < cases && failures < 10; ++i) {
    const std::size_t count = random.below(2) == 0 ? 1 : 2;
    const std::int32_t steps = 1 + random.below(300);
    const platform::ProductRun starts[2] = {randomRun(random), randomRun(random)};
    platform::ProductRun runs[2] = {starts[0], starts[1]};
    platform::soft::controlWord = 0x037F;
    platform::soft::statusFlags = 0;
    const std::int32_t taken = count == 1 ? quietRun(runs[0].factor, runs[0].decrement, steps, &runs[0].value)
                                          : SoftExtended::productsQuietly(runs, steps);
    const std::uint16_t runFlags = platform::soft::statusFlags;

    std::uint16_t hardFlags = 0;
    bool same = true;
    bool stopped = taken == steps;  // where it should have: at a step that is not quiet
    for (std::size_t r = 0; r < count; ++r) {
      const double hard = x87Run(starts[r].factor, starts[r].decrement, taken, starts[r].value, &hardFlags);
      same = same && std::bit_cast<std::uint64_t>(hard) == std::bit_cast<std::uint64_t>(runs[r].value);
      double next;
      if (taken < steps && !quietStep(starts[r].factor - taken * starts[r].decrement, runs[r].value, &next)) {
        stopped = true;
      }
    }
    platform::soft::statusFlags = 0;
    if (!same || hardFlags != runFlags || !stopped) {
      ++failures;
      std::ostringstream described;
      described << std::hexfloat;
      for (std::size_t r = 0; r < count; ++r) {
        described << "; from " << starts[r].factor << " by " << -starts[r].decrement << " on " << starts[r].value
                  << " to " << runs[r].value;
      }
      ADD_FAILURE() << count << " run(s), " << steps << " steps: took " << taken << ", flags " << runFlags
                    << " against the x87's " << hardFlags << (stopped ? "" : ", stopped at a quiet step")
                    << described.str();
    }
  }
}

// A run stops before a factor that would leave 32 bits, at either end and
// with any decrement; the steps before it are the x87's.
TEST(ExtendedDifferential, RunStopsAtTheEndsOfTheFactors) {
  struct Case {
    std::int32_t first;
    std::int32_t decrement;
    std::int32_t steps;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {INT32_MIN + 3, 1, 10, 4},      {INT32_MAX - 2, -1, 10, 3},      {INT32_MIN + 10, 7, 10, 2},
      {INT32_MAX, INT32_MIN, 5, 1},   {INT32_MIN, INT32_MAX, 5, 1},    {-5, -1, 3, 3},
      {5, 0, 7, 7},                   {INT32_MIN + 1, 1, 2, 2},
  };
  for (const Case& c : kCases) {
    platform::soft::controlWord = 0x037F;
    platform::soft::statusFlags = 0;
    double run = 1;
    const std::int32_t taken = quietRun(c.first, c.decrement, c.steps, &run);
    EXPECT_EQ(taken, c.expected) << c.first << " by " << -c.decrement;
    std::uint16_t hardFlags = 0;
    const double hard = x87Run(c.first, c.decrement, taken, 1, &hardFlags);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(run), std::bit_cast<std::uint64_t>(hard))
        << c.first << " by " << -c.decrement;
  }
}

// The widening of doubles, with the flags of the load: denormal-operand for
// a subnormal double, nothing for a signalling NaN (widened by its bits).
TEST(ExtendedDifferential, WideningMatchesTheX87) {
  const long pairs = pairsPerOperation();
  // The subnormal doubles that first showed the x87's denormal-operand flag,
  // then random ones.
  constexpr std::uint64_t kFirst[] = {0x0000000000000001, 0x000FFFFFFFFF7FFF, 0x8000000000000802};
  Random random(99);
  // Bits, not a double: a double copied through the x87's registers (on
  // i386) would have its signalling NaNs quieted on the way.
  volatile std::uint64_t loaded;
  Volatile out;
  for (long i = 0; i < pairs; ++i) {
    std::uint64_t bits = random.next();
    if (i % 4 == 1) bits &= 0x800FFFFFFFFFFFFF;  // subnormal doubles and zeros
    if (i % 4 == 2) bits |= 0x7FF0000000000000;  // infinities and NaNs
    if (i < static_cast<long>(std::size(kFirst))) bits = kFirst[i];
    double value;
    std::memcpy(&value, &bits, 8);
    loaded = bits;
    std::uint16_t hardFlags = 0;
    onX87(0x037F, &hardFlags, [&] {
      out.set(bitsOf(X87Extended::fromDouble(std::bit_cast<double>(std::uint64_t{loaded}))));
      return 0;
    });
    std::uint16_t softFlags = 0;
    Bits widened = platform::soft::fromDouble(bits, &softFlags);
    platform::soft::statusFlags = 0;
    SoftExtended soft = SoftExtended::fromDouble(value);
    std::uint16_t typeFlags = platform::soft::statusFlags;
    ASSERT_TRUE(sameBits({out.significand, out.signExponent}, {soft.significand(), soft.signExponent()}) &&
                sameBits(widened, {soft.significand(), soft.signExponent()}))
        << std::hex << bits;
    ASSERT_EQ(hardFlags & kComparedFlags, softFlags) << std::hex << bits;
    ASSERT_EQ(typeFlags, softFlags) << std::hex << bits;
    auto integer = static_cast<std::int32_t>(bits);
    X87Extended hardInt = X87Extended::fromInt32(integer);
    SoftExtended softInt = SoftExtended::fromInt32(integer);
    ASSERT_TRUE(sameBits(bitsOf(hardInt), {softInt.significand(), softInt.signExponent()})) << integer;
  }
}

// formatReal through each type: random finite doubles, whole numbers up to
// 10^20 and special values, in both layouts and assorted widths and decimals.
TEST(ExtendedDifferential, FormatRealMatchesTheX87) {
  const long values = pairsPerOperation() / 10;
  Random random(77);
  int failures = 0;
  for (long i = 0; i < values && failures < 10; ++i) {
    std::uint64_t bits = random.next();
    double value;
    switch (i % 5) {
      case 0: {
        constexpr u128 kLimit = static_cast<u128>(10000000000) * 10000000000;
        u128 whole = ((static_cast<u128>(bits) << 8) | (random.next() & 0xFF)) % kLimit;
        value = static_cast<double>(whole + 1);
        break;
      }
      case 1: bits &= 0x800FFFFFFFFFFFFF; [[fallthrough]];
      default: std::memcpy(&value, &bits, 8);
    }
    std::int32_t width = console::kNoWidth;
    std::int32_t decimals = console::kNoDecimals;
    switch (random.below(4)) {
      case 0: break;                      // the scientific layout of the dialogue
      case 1: width = 8; decimals = 0; break;  // the fixed layout of combinations
      default: width = random.below(45) - 5; decimals = random.below(24) - 4; break;
    }
    console::ShortText hard =
        console::format_real_impl::format(X87Extended::fromDouble(value), width, decimals);
    console::ShortText soft =
        console::format_real_impl::format(SoftExtended::fromDouble(value), width, decimals);
    if (hard.view() != soft.view()) {
      ++failures;
      ADD_FAILURE() << std::hex << bits << std::dec << " w " << width << " d " << decimals << ": x87 \""
                    << hard.view() << "\" soft \"" << soft.view() << "\"";
    }
  }
}

}  // namespace
