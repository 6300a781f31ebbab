// The software extended type's fast layer against its exact routines, path
// by path, in the software type alone: no x87, so every build with the
// software type runs it (the native ones under GoogleTest, fast_layer_test;
// the WebAssembly module under Node, fast_layer_main). Each check draws
// seeded random operands and the operands at the path's own conditions,
// where it declines and where it only just does not; wherever the fast path
// takes an operation, its bits and its flags must be the exact routine's.
// A mismatch is printed with the operands as bits. CALCOMB_FAST_LAYER_PAIRS
// sets the random pairs per check (10^6 unless given; CI runs 10^7 on
// the soft build).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/format_real_impl.h"
#include "platform/extended_bits.h"
#include "platform/product_run.h"
#include "platform/soft/soft_arithmetic.h"
#include "platform/soft/soft_bits.h"
#include "platform/soft/soft_control.h"
#include "platform/soft/soft_extended.h"
#include "platform/soft/soft_fast.h"
#include "platform/soft/soft_products.h"
#include "platform/soft/soft_tenths.h"
#include "support/random.h"

namespace fast_layer_checks {

using platform::SoftExtended;
using platform::soft::Bits;
using platform::soft::u128;
namespace soft = platform::soft;
namespace fast = platform::soft::fast;

inline constexpr int kBias = 16383;
inline constexpr std::uint64_t kJ = std::uint64_t{1} << 63;
inline constexpr std::uint16_t kRunWord = 0x037F;  // 64 bits, nearest-even, all masked

inline long pairsPerCheck() {
  const char* text = std::getenv("CALCOMB_FAST_LAYER_PAIRS");
  const long pairs = text ? std::atol(text) : 0;
  return pairs > 0 ? pairs : 1000000;
}

// One check's tally: mismatches counted, the first ten printed.
struct Tally {
  const char* check;
  long failures = 0;
  long taken = 0;  // operations the fast path took, so that a check can see it ran
  template <typename... Args>
  void fail(const char* format, Args... args) {
    if (++failures > 10) return;
    std::printf("%s: ", check);
    std::printf(format, args...);
    std::printf("\n");
  }
};

using test_support::Random;

inline Bits make(bool sign, int exponent, std::uint64_t significand) {
  return {significand, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | (exponent & 0x7FFF))};
}
inline bool sameBits(Bits a, Bits b) { return a.significand == b.significand && a.signExponent == b.signExponent; }
inline unsigned long long hi(Bits b) { return b.signExponent; }
inline unsigned long long lo(Bits b) { return b.significand; }
#define CALCOMB_BITS "%04llX:%016llX"

// A significand that favours the edges: all ones and nearly (carries),
// short ones (exact results and ties), multiples of five (exact tenths),
// around 1.25 * 2^63 (ten's, where a tenth changes its form), and random.
inline std::uint64_t significand(Random& random) {
  const std::uint64_t bits = random.next();
  switch (random.below(8)) {
    case 0: return ~std::uint64_t{0} - (bits & 0xF);
    case 1: return kJ | (bits & 0xF);
    case 2: return kJ | (bits << (8 + random.below(56)));  // few bits: ties and exact results
    case 3: return (kJ | bits) / 5 * 5 < kJ ? kJ + 5 - kJ % 5 : (kJ | bits) / 5 * 5;
    case 4: return fast::kLarge - 4 + random.below(9);
    default: return kJ | bits;
  }
}

// An exponent across the whole range, mostly at its ends and near 1.
inline int exponent(Random& random) {
  switch (random.below(6)) {
    case 0: return 1 + random.below(80);             // the bottom, where results leave the normal range
    case 1: return soft::kMaxExponent - 1 - random.below(80);  // the top
    case 2: return kBias + random.below(140) - 70;   // near 1
    default: return 1 + random.below(soft::kMaxExponent - 1);
  }
}

// Any operand: mostly normal ones at the edges; some zeros, denormals,
// unnormals, infinities and NaNs, which the fast paths must leave.
inline Bits operand(Random& random) {
  const bool sign = random.coin();
  switch (random.below(16)) {
    case 0: return make(sign, 0, 0);
    case 1: return make(sign, 0, random.next() >> random.below(64));           // denormals
    case 2: return make(sign, soft::kMaxExponent, kJ | (random.next() >> random.below(2)));  // infinities, NaNs
    case 3: return make(sign, 1 + random.below(soft::kMaxExponent), random.next() >> 1);     // unnormals
    default: return make(sign, exponent(random), significand(random));
  }
}

// The control word for a case: mostly the run's, which the fast paths are
// for; now and then another precision, rounding or an unmasked precision
// exception, under which they must decline or agree.
inline std::uint16_t controlWord(Random& random) {
  constexpr std::uint16_t kOthers[] = {0x077F, 0x0B7F, 0x0F7F, 0x027F, 0x007F, 0x035F};
  return random.below(8) == 0 ? kOthers[random.below(6)] : kRunWord;
}

// The fast path under a control word, as the type reaches it.
template <typename Path>
bool underWord(std::uint16_t word, Path path) {
  soft::controlWord = word;
  const bool taken = path();
  soft::controlWord = kRunWord;
  return taken;
}

enum class Op { add, subtract, multiply, divide };
inline const char* const kOpNames[] = {"+", "-", "*", "/"};

inline Bits exactly(Op op, Bits a, Bits b, std::uint16_t word, std::uint16_t* flags) {
  switch (op) {
    case Op::add: return soft::add(a, b, word, flags);
    case Op::subtract: return soft::subtract(a, b, word, flags);
    case Op::multiply: return soft::multiply(a, b, word, flags);
    case Op::divide: return soft::divide(a, b, word, flags);
  }
  return {};
}

// One fast result against the exact one.
inline void compare(Tally& tally, Op op, Bits a, Bits b, std::uint16_t word, Bits fastResult,
                    std::uint16_t fastFlags) {
  ++tally.taken;
  std::uint16_t flags = 0;
  const Bits exact = exactly(op, a, b, word, &flags);
  if (!sameBits(exact, fastResult) || flags != fastFlags) {
    tally.fail("cw %04X " CALCOMB_BITS " %s " CALCOMB_BITS " -> fast " CALCOMB_BITS " flags %02X, exact " CALCOMB_BITS
               " flags %02X",
               word, hi(a), lo(a), kOpNames[static_cast<int>(op)], hi(b), lo(b), hi(fastResult), lo(fastResult),
               fastFlags, hi(exact), lo(exact), flags);
  }
}

inline const Bits kTen = make(false, kBias + 3, fast::kLarge);

// The operand pairs that one arithmetic path is drawn for, by its name.
enum class Pairs { sums, products, byTen, quotients, byPowersOfTwo };

inline void pair(Random& random, Pairs kind, Bits* a, Bits* b) {
  *a = operand(random);
  *b = operand(random);
  const bool sign = random.coin();
  switch (kind) {
    case Pairs::sums:
      if (random.below(3) == 0) {  // one binade, or a few apart: exact differences, cancellations, carries
        *b = make(sign, soft::exponentOf(*a) - random.below(3), random.below(4) == 0 ? a->significand : significand(random));
      } else if (random.below(3) == 0) {  // 60 to 66 apart: the last distance taken and the first declined
        *b = make(sign, soft::exponentOf(*a) - 60 - random.below(7), significand(random));
      } else if (random.below(4) == 0) {  // b half a unit of a's last bit: a tie at bit 64
        *b = make(sign, soft::exponentOf(*a) - 64, kJ);
      }
      break;
    case Pairs::products:
      if (random.below(3) == 0) *b = make(sign, kBias + random.below(5) - 2, significand(random));
      break;
    case Pairs::byTen:
      *b = kTen;
      if (random.below(3) == 0) *a = make(sign, random.below(3) == 0 ? 1 + random.below(12) : soft::kMaxExponent - 1 - random.below(10), significand(random));
      break;
    case Pairs::quotients:
      if (random.below(3) == 0) {  // quotients at the ends of the range: exponents that differ past them
        const bool up = random.coin();
        *a = make(soft::signOf(*a), up ? soft::kMaxExponent - 1 - random.below(40) : 1 + random.below(40),
                  significand(random));
        *b = make(sign, kBias + (up ? -random.below(40) : random.below(40)), significand(random));
      }
      if (random.below(4) == 0) *b = make(sign, kBias + random.below(40) - 20, kJ | (random.next() >> 40));
      break;
    case Pairs::byPowersOfTwo:
      *b = make(sign, random.below(2) == 0 ? exponent(random) : kBias + random.below(2000) - 1000, kJ);
      break;
  }
}

// The arithmetic paths of soft_fast.h, each as the type calls it.
inline void checkArithmetic(Tally& tally, Pairs kind, Op op, bool (*path)(Bits, Bits, Bits*, std::uint16_t*),
                            std::uint64_t seed) {
  Random random(seed);
  const long pairs = pairsPerCheck();
  for (long i = 0; i < pairs; ++i) {
    Bits a;
    Bits b;
    pair(random, kind, &a, &b);
    const std::uint16_t word = controlWord(random);
    Bits result;
    std::uint16_t flags = 0;
    if (underWord(word, [&] { return path(a, b, &result, &flags); })) compare(tally, op, a, b, word, result, flags);
  }
}

inline void checkMultiplyByTen(Tally& tally) {
  checkArithmetic(tally, Pairs::byTen, Op::multiply,
                  [](Bits a, Bits b, Bits* result, std::uint16_t* flags) {
                    return fast::isTen(b) && fast::nearestEven64() && soft::isNormal(a) && fast::multiplyByTen(a, result, flags);
                  },
                  1);
}
inline void checkMultiply(Tally& tally) { checkArithmetic(tally, Pairs::products, Op::multiply, fast::multiply, 2); }
inline void checkAddExactly(Tally& tally) {
  checkArithmetic(tally, Pairs::sums, Op::add, [](Bits a, Bits b, Bits* result, std::uint16_t*) {
    return fast::addExactly(a, b, false, result);
  }, 3);
  checkArithmetic(tally, Pairs::sums, Op::subtract, [](Bits a, Bits b, Bits* result, std::uint16_t*) {
    return fast::addExactly(a, b, true, result);
  }, 4);
}
inline void checkAdd(Tally& tally) {
  checkArithmetic(tally, Pairs::sums, Op::add, [](Bits a, Bits b, Bits* result, std::uint16_t* flags) {
    return fast::addRounded(a, b, false, result, flags);
  }, 5);
  checkArithmetic(tally, Pairs::sums, Op::subtract, [](Bits a, Bits b, Bits* result, std::uint16_t* flags) {
    return fast::addRounded(a, b, true, result, flags);
  }, 6);
}
// Both forms of the division by ten on every build: this processor's and
// the other one's.
inline void checkDivideByTen(Tally& tally) {
  checkArithmetic(tally, Pairs::byTen, Op::divide, fast::divideByTen<fast::tenthByProducts>, 7);
  checkArithmetic(tally, Pairs::byTen, Op::divide, fast::divideByTen<fast::tenthByFive>, 8);
}
inline void checkDivide(Tally& tally) { checkArithmetic(tally, Pairs::quotients, Op::divide, fast::divide, 9); }
inline void checkDivideByPowerOfTwo(Tally& tally) {
  checkArithmetic(tally, Pairs::byPowersOfTwo, Op::divide,
                  [](Bits a, Bits b, Bits* result, std::uint16_t*) { return fast::divideByPowerOfTwo(a, b, result); }, 10);
}

// 10^k as an extended value, for k up to 27 (5^27 fits 64 bits).
inline Bits powerOfTen(int k) {
  std::uint64_t fives = 1;
  for (int n = 0; n < k; ++n) fives *= 5;
  const int shift = std::countl_zero(fives);
  return make(false, kBias + k + 63 - shift, fives << shift);
}

// The type's own operators, whatever path each takes, against the exact
// routine, with the flags it records.
inline void checkOperators(Tally& tally) {
  Random random(11);
  const long pairs = pairsPerCheck();
  constexpr Pairs kKinds[] = {Pairs::sums, Pairs::sums, Pairs::products, Pairs::quotients};
  for (long i = 0; i < pairs; ++i) {
    const auto op = static_cast<Op>(random.below(4));
    Bits a;
    Bits b;
    pair(random, random.below(4) == 0 ? Pairs::byTen : kKinds[static_cast<int>(op)], &a, &b);
    if (op == Op::subtract && random.below(4) == 0) {  // the formatter's fraction: a less its whole part
      b = a;
      platform::extended_bits::truncate(b.signExponent, b.significand);
    }
    if (op == Op::add && random.below(4) == 0) {  // its rounding: half a unit of the p-th decimal
      std::uint16_t ignored = 0;
      b = soft::divide(make(false, kBias - 1, kJ), powerOfTen(random.below(17)), kRunWord, &ignored);
    }
    soft::statusFlags = 0;
    const SoftExtended x = SoftExtended::fromBits(a.signExponent, a.significand);
    const SoftExtended y = SoftExtended::fromBits(b.signExponent, b.significand);
    const SoftExtended r = op == Op::add ? x + y : op == Op::subtract ? x - y : op == Op::multiply ? x * y : x / y;
    compare(tally, op, a, b, kRunWord, {r.significand(), r.signExponent()}, soft::statusFlags);
    soft::statusFlags = 0;
  }
}

// Comparisons, the store to a double and the conversion to an integer.
inline void checkConversions(Tally& tally) {
  Random random(12);
  const long pairs = pairsPerCheck();
  for (long i = 0; i < pairs; ++i) {
    const bool sign = random.coin();
    Bits a = operand(random);
    const Bits b = random.below(4) == 0 ? a : random.below(2) == 0 ? make(!soft::signOf(a), soft::exponentOf(a), a.significand) : operand(random);
    const std::uint16_t word = controlWord(random);
    int order;
    if (underWord(word, [&] { return fast::compare(a, b, &order); })) {
      ++tally.taken;
      std::uint16_t flags = 0;
      const int exact = soft::compare(a, b, true, &flags);
      if (order != exact || flags != 0) {
        tally.fail("compare " CALCOMB_BITS " with " CALCOMB_BITS ": fast %d, exact %d flags %02X", hi(a), lo(a), hi(b),
                   lo(b), order, exact, flags);
      }
    }
    // The store: exponents at the double's ends, and the tie in the 11
    // bits that drop.
    if (random.below(2) == 0) {
      a = make(sign, kBias + (random.coin() ? -1022 : 1023) + random.below(5) - 2, significand(random));
    }
    if (random.below(4) == 0) a.significand = (a.significand & ~std::uint64_t{0x7FF}) | 0x400;
    std::uint64_t stored;
    std::uint16_t fastFlags = 0;
    if (underWord(word, [&] { return fast::toDouble(a, &stored, &fastFlags); })) {
      ++tally.taken;
      std::uint16_t flags = 0;
      const std::uint64_t exact = soft::toDouble(a, word, &flags);
      if (stored != exact || flags != fastFlags) {
        tally.fail("cw %04X store " CALCOMB_BITS ": fast %016llX flags %02X, exact %016llX flags %02X", word, hi(a),
                   lo(a), static_cast<unsigned long long>(stored), fastFlags, static_cast<unsigned long long>(exact),
                   flags);
      }
    }
    // Whole numbers: powers of two from below 1 to past 2^31.
    if (random.below(2) == 0) a = make(sign, kBias + random.below(36) - 3, significand(random));
    std::int32_t whole;
    fastFlags = 0;
    if (underWord(word, [&] { return fast::toInt32(a, &whole, &fastFlags); })) {
      ++tally.taken;
      std::uint16_t flags = 0;
      const std::int32_t exact = soft::toInt32(a, &flags);
      if (whole != exact || flags != fastFlags) {
        tally.fail("cw %04X toInt32 " CALCOMB_BITS ": fast %d flags %02X, exact %d flags %02X", word, hi(a), lo(a),
                   whole, fastFlags, exact, flags);
      }
    }
  }
}

// The formatter's chain of tenths one exact division after another: the
// quotients above the limit, and the flags of the divisions into *flags.
inline std::vector<Bits> exactTenths(Bits value, Bits limit, std::uint16_t* flags) {
  std::vector<Bits> quotients;
  for (Bits q = value; soft::compare(q, limit, true, flags) == 1; q = soft::divide(q, kTen, kRunWord, flags)) {
    quotients.push_back(q);
  }
  return quotients;
}

// The chain as the fast path takes it, into a ring of ringSize: whether the
// ring ends up holding the latest quotients of the exact chain, each in the
// slot of its number, with as many quotients and the same flags. Declined
// counts as held: the exact chain takes over.
inline bool ringHoldsTheChain(Tally& tally, Bits value, Bits limit, int ringSize) {
  std::vector<Bits> ring(static_cast<std::size_t>(ringSize));
  std::int32_t count = 0;
  std::uint16_t flags = 0;
  const auto keep = [&](int slot, Bits quotient) { ring[static_cast<std::size_t>(slot)] = quotient; };
  std::uint16_t exactFlags = 0;
  const std::vector<Bits> exact = exactTenths(value, limit, &exactFlags);
  // Through the type, which always answers: into a ring of the formatter's
  // size, with the flags it records.
  SoftExtended typeRing[18];
  soft::statusFlags = 0;
  const std::int32_t typeCount = SoftExtended::tenths(SoftExtended::fromBits(value.signExponent, value.significand),
                                                      SoftExtended::fromBits(limit.signExponent, limit.significand),
                                                      typeRing, 18);
  bool typeSame = static_cast<std::size_t>(typeCount) == exact.size() && soft::statusFlags == exactFlags;
  for (std::size_t n = exact.size() > 18 ? exact.size() - 18 : 0; typeSame && n < exact.size(); ++n) {
    typeSame = sameBits({typeRing[n % 18].significand(), typeRing[n % 18].signExponent()}, exact[n]);
  }
  soft::statusFlags = 0;
  if (!typeSame) {
    tally.fail("the type's chain from " CALCOMB_BITS " above " CALCOMB_BITS ": %d quotients, exact %zu", hi(value),
               lo(value), hi(limit), lo(limit), typeCount, exact.size());
  }
  if (!fast::tenthsQuietly(value, limit, ringSize, keep, &count, &flags)) return typeSame;
  ++tally.taken;
  bool same = static_cast<std::size_t>(count) == exact.size() && flags == exactFlags;
  const auto size = static_cast<std::size_t>(ringSize);
  for (std::size_t n = exact.size() > size ? exact.size() - size : 0; same && n < exact.size(); ++n) {
    same = sameBits(ring[n % size], exact[n]);
  }
  if (!same) {
    tally.fail("ring of %d, from " CALCOMB_BITS " above " CALCOMB_BITS ": %d quotients flags %02X, exact %zu flags %02X",
               ringSize, hi(value), lo(value), hi(limit), lo(limit), count, flags, exact.size(), exactFlags);
  }
  return same && typeSame;
}

inline const Bits kBelowOne = make(false, kBias - 1, 0xFFFFFFFFFFFFB7F1);  // 1 - 10^-15, the formatter's limit

// Three divisions at a time, against one after another: significands at
// and around the places where the three divisions change their factors,
// and everywhere else; limits that stop the chain at each of the three;
// powers of ten, whose tenths are exact down to 1 and then, below the
// formatter's limit, not.
inline void checkChainOfTenths(Tally& tally) {
  namespace tenths = fast::tenths;
  const long chains = pairsPerCheck() / 50;
  Random random(13);
  const std::uint64_t changes[] = {tenths::kStretchStarts[1], tenths::kStretchStarts[2], tenths::kStretchStarts[3],
                                   kJ, ~std::uint64_t{0}};
  for (long i = 0; i < chains; ++i) {
    std::uint64_t s = kJ | random.next();
    if (i % 4 == 0) s = changes[random.below(5)] - 2 + random.below(5);
    Bits value = make(false, kBias + random.below(1100) - 20, s | kJ);
    Bits limit = random.below(2) == 0 ? kBelowOne : make(false, kBias + random.below(60), kJ | random.next());
    if (i % 8 == 1) {
      value = powerOfTen(1 + random.below(27));
      limit = random.coin() ? make(false, kBias, kJ) : kBelowOne;
    }
    if (random.below(16) == 0) {  // the least limits, where it declines and where it just does not
      limit = make(false, 4 + random.below(6), kJ | random.next());
      value = make(false, soft::exponentOf(limit) + random.below(100), s | kJ);
    }
    if (random.below(16) == 0) value = operand(random);
    ringHoldsTheChain(tally, value, limit, 1200);
    ringHoldsTheChain(tally, value, limit, 18);
  }
}

// The chain is only counted, not kept, while the ring would lose what it
// kept before anything reads it: rings of several sizes, the formatter's
// among them, chains from every exponent up to that margin and past it,
// from significands whose steps lower the exponent most (a step by 16 each
// third step, from just above 2^63), or as much as from just below ten's or
// the places where the factors change, and limits of both kinds.
//
// And chains whose one inexact division is their first, made in a round
// that is only counted: from s, the significand nearest to 1.25 M, to M =
// 5^n c (c odd, and no multiple of five), whose n tenths are exact and
// reach the limit. The ring's first quotients are then exact, and so the
// inexact flag must come from the counted round.
inline void checkRingMargin(Tally& tally) {
  struct FarInexact {
    int fives;
    std::uint64_t c;
    int exponent;  // M's, unbiased
    Bits limit;
    int ringSize;
  };
  const FarInexact farInexact[] = {
      {20, 100001, 22, make(false, kBias + 9, 0xC000000000000000), 1},  // from above 2^25 to 440 and below 768
      {24, 163, 77, make(false, kBias - 1, 0xFFFFFFFFFFFFB7F1), 18},    // the formatter's: to 0.15...
  };
  for (const FarInexact& chain : farInexact) {
    std::uint64_t m = chain.c;
    for (int n = 0; n < chain.fives; ++n) m *= 5;
    const auto s = static_cast<std::uint64_t>((5 * u128{m} + 2) / 4);  // below 2^64: m is below 1.2 * 2^63
    ringHoldsTheChain(tally, make(false, kBias + chain.exponent + 3, s), chain.limit, chain.ringSize);
  }

  namespace tenths = fast::tenths;
  const Bits limits[] = {kBelowOne, make(false, kBias + 9, 0xC000000000000000)};
  const std::uint64_t significands[] = {kJ, kJ + 1, 0x8312345678912345, tenths::kStretchStarts[1] - 1,
                                        tenths::kStretchStarts[2] - 1, tenths::kStretchStarts[3] - 1,
                                        ~std::uint64_t{0}};
  for (const int ringSize : {1, 2, 5, 17, 18}) {
    for (const Bits& limit : limits) {
      for (int above = 0; above <= 4 * (ringSize + 2) + 12; ++above) {
        for (const std::uint64_t s : significands) {
          ringHoldsTheChain(tally, make(false, soft::exponentOf(limit) + above, s), limit, ringSize);
        }
      }
    }
  }
}

// The digit step in the exact routines under word: the digit trunc(q - t)
// and the next tens trunc(q) * 10, with t the whole number tens as a value;
// what they raise is added to *flags.
struct ExactDigit {
  Bits tens;
  std::int32_t digit;
  Bits next;
};
inline ExactDigit exactDigit(Bits q, std::uint64_t tens, std::uint16_t word, std::uint16_t* flags) {
  ExactDigit step;
  platform::extended_bits::fromWhole(tens, step.tens.signExponent, step.tens.significand);
  Bits difference = soft::subtract(q, step.tens, word, flags);
  platform::extended_bits::truncate(difference.signExponent, difference.significand);
  step.digit = soft::toInt32(difference, flags);
  Bits whole = q;
  platform::extended_bits::truncate(whole.signExponent, whole.significand);
  step.next = soft::multiply(whole, kTen, word, flags);
  return step;
}

// The digit step, on the bits and through the type (which falls back on
// its operations where the bits decline), against the exact routines: the
// digit trunc(q - t) and the next tens trunc(q) * 10, with nothing raised
// where the bits take it. The tens as the chain leaves them, ten times a
// tenth's whole part, and around the step's edges: a digit at 2^31, tens
// above the quotient, and quotients at 2^62 and 2^63.
inline void checkDigit(Tally& tally) {
  Random random(14);
  const long pairs = pairsPerCheck();
  for (long i = 0; i < pairs; ++i) {
    const int power = random.below(8) == 0 ? 60 + random.below(4) : random.below(66) - 2;
    Bits q = make(false, kBias + power, significand(random));
    if (random.below(16) == 0) q = operand(random);
    std::uint64_t tens = 0;
    const std::uint64_t whole = power >= 0 && power < 64 ? q.significand >> (63 - power) : 0;
    switch (random.below(4)) {
      case 0: tens = whole / 10 * 10; break;  // the chain's: a digit from 0 to 9
      case 1: tens = whole - (whole < 0x80000000 ? whole : std::uint64_t{0x7FFFFFFF} + random.below(3)); break;  // digits near 2^31
      case 2: tens = whole + random.below(3) - 1; break;  // just above and below the quotient
      default: tens = random.next() >> random.below(64); break;
    }
    const std::uint16_t word = random.below(4) == 0 ? controlWord(random) : kRunWord;
    std::uint16_t flags = 0;
    const ExactDigit step = exactDigit(q, tens, word, &flags);
    const Bits& before = step.tens;
    const std::int32_t exact = step.digit;
    const Bits& next = step.next;
    // On the whole number.
    std::uint64_t fastTens = tens;
    std::int32_t digit;
    if (underWord(word, [&] { return fast::digitQuietly(q, &fastTens, &digit); })) {
      ++tally.taken;
      Bits fastNext;
      platform::extended_bits::fromWhole(fastTens, fastNext.signExponent, fastNext.significand);
      if (digit != exact || !sameBits(next, fastNext) || flags != 0) {
        tally.fail("cw %04X digit of " CALCOMB_BITS " after %llu: fast %d, tens %llu; exact %d, tens " CALCOMB_BITS
                   " flags %02X",
                   word, hi(q), lo(q), static_cast<unsigned long long>(tens), digit,
                   static_cast<unsigned long long>(fastTens), exact, hi(next), lo(next), flags);
      }
    }
    // Through the type, always an answer (under a word that masks what
    // its operations raise).
    if ((word & soft::kAllExceptions) != soft::kAllExceptions) continue;
    // The tens as a whole number, or now and then as the value that a step
    // in the type's operations leaves where they do not fit 64 bits.
    SoftExtended::Tens typeTens{tens, {}};
    if (tens == SoftExtended::kWide || random.below(8) == 0) typeTens = {SoftExtended::kWide, before};
    soft::statusFlags = 0;
    soft::controlWord = word;
    const std::int32_t typeDigit = SoftExtended::digit(SoftExtended::fromBits(q.signExponent, q.significand), &typeTens);
    soft::controlWord = kRunWord;
    const SoftExtended typeValue = SoftExtended::tensValue(typeTens);
    const Bits typeNext{typeValue.significand(), typeValue.signExponent()};
    if (typeDigit != exact || !sameBits(next, typeNext) || soft::statusFlags != flags) {
      tally.fail("cw %04X type's digit of " CALCOMB_BITS " after %llu: %d, tens " CALCOMB_BITS " flags %02X; exact %d, "
                 "tens " CALCOMB_BITS " flags %02X",
                 word, hi(q), lo(q), static_cast<unsigned long long>(tens), typeDigit, hi(typeNext), lo(typeNext),
                 soft::statusFlags, exact, hi(next), lo(next), flags);
    }
    soft::statusFlags = 0;
  }
}

// The digit steps of the formatter's runs on the whole number alone
// (digitOfChain, which has no checks of its own): on the formatter's own
// chains, limit and ring, through every quotient the ring holds from the
// latest back (more than a run reads), each step must be one that
// digitQuietly takes, with the same digit and tens, and the exact routines'
// digit and tens. From magnitudes of every size a double has and beyond,
// with significands at the edges, powers of ten and their neighbours (whose
// tenths round up to a whole number or just miss it), and values just
// above the limit and below one.
// Under another control word the type must choose its digit steps with
// the fallback: the digits of a run through the type against those of its
// own operations, on the chain made under that word (rounded up, a tenth
// can reach a whole number that its dividend's digits do not: a digit the
// whole numbers alone would make -1).
inline void digitRunUnderWord(Tally& tally, Bits value, std::uint16_t word) {
  namespace impl = console::format_real_impl;
  soft::controlWord = word;
  SoftExtended ring[impl::kRingSize];
  const std::int32_t count = SoftExtended::tenths(SoftExtended::fromBits(value.signExponent, value.significand),
                                                  impl::Constants<SoftExtended>().belowOne, ring, impl::kRingSize);
  const auto digitsWith = [&](auto steps) {
    std::uint64_t digits = 0;  // the run's digits, four bits each
    auto tens = steps.first();
    for (std::int32_t read = 0; read < count && read < 16; ++read) {
      digits = digits << 4 | (static_cast<std::uint64_t>(steps.digit(ring[(count - 1 - read) % impl::kRingSize], &tens)) & 0xF);
    }
    return digits;
  };
  std::uint64_t typeDigits = 0;
  SoftExtended::digitSteps([&](auto steps) {
    typeDigits = digitsWith(steps);
    return SoftExtended::fromInt32(0);
  });
  const std::uint64_t ownDigits = digitsWith(platform::extended_steps::DigitSteps<SoftExtended>{});
  soft::controlWord = kRunWord;
  soft::statusFlags = 0;
  if (typeDigits != ownDigits) {
    tally.fail("cw %04X run of " CALCOMB_BITS ": digits %016llX, the type's operations %016llX", word, hi(value),
               lo(value), static_cast<unsigned long long>(typeDigits), static_cast<unsigned long long>(ownDigits));
  }
}

inline void checkDigitRun(Tally& tally) {
  namespace impl = console::format_real_impl;
  const SoftExtended limit = impl::Constants<SoftExtended>().belowOne;
  const long chains = pairsPerCheck() / 50;
  Random random(15);
  for (long i = 0; i < chains; ++i) {
    Bits value = make(false, kBias + random.below(1100) - 1, significand(random));
    if (i % 4 == 1) {
      value = powerOfTen(random.below(28));
      value.significand += random.below(5) - 2;
    }
    if (i % 16 == 2) value = make(false, kBias - 1, ~std::uint64_t{0} - random.below(1 << 16));
    if (i % 4 == 1) digitRunUnderWord(tally, value, random.coin() ? 0x0B7F : 0x027F);  // rounded up; 53 bits
    SoftExtended ring[impl::kRingSize];
    const std::int32_t count = SoftExtended::tenths(SoftExtended::fromBits(value.signExponent, value.significand),
                                                    limit, ring, impl::kRingSize);
    std::uint64_t tens = 0;
    std::uint64_t checkedTens = 0;
    for (std::int32_t read = 0; read < count && read < impl::kRingSize; ++read) {
      const SoftExtended quotient = ring[(count - 1 - read) % impl::kRingSize];
      const Bits q{quotient.significand(), quotient.signExponent()};
      std::uint16_t flags = 0;
      const ExactDigit step = exactDigit(q, tens, kRunWord, &flags);
      const std::int32_t exact = step.digit;
      const Bits& next = step.next;
      std::int32_t checked = -1;
      const bool taken = fast::digitQuietly(q, &checkedTens, &checked);
      const std::int32_t digit = fast::digitOfChain(q, &tens);
      Bits runNext;
      platform::extended_bits::fromWhole(tens, runNext.signExponent, runNext.significand);
      ++tally.taken;
      if (!taken || digit != checked || tens != checkedTens || digit != exact || !sameBits(next, runNext)) {
        tally.fail("quotient %d of " CALCOMB_BITS ", " CALCOMB_BITS ": digit %d tens %llu; checked %s %d; exact %d",
                   read, hi(value), lo(value), hi(q), lo(q), digit, static_cast<unsigned long long>(tens),
                   taken ? "takes" : "declines", checked, exact);
        break;
      }
    }
  }
}

// A factor and a double significand (53 bits) whose exact product lies
// near a tie for the store's rounding, but not on it: so near that the
// first rounding, to 64 bits, makes it the tie, or within a few of its
// units of that; now and then by the least amount, one unit of the exact
// product. Factors up to 27 bits, one past the doubles' (whose error term
// is exact only to 26). The significand's low bits are solved for (the
// factor is odd, so it has an inverse modulo 2^64).
inline void nearTie(Random& random, std::int32_t* factor, std::uint64_t* significand) {
  for (;;) {
    const auto whole = static_cast<std::uint32_t>(random.next() >> (37 + random.below(14))) | 1 | (1u << 13);
    std::uint64_t inverse = whole;
    for (int i = 0; i < 5; ++i) inverse *= 2 - whole * inverse;
    std::uint64_t value = (random.next() >> 11) | (std::uint64_t{1} << 52);
    auto droppedBits = [&](std::uint64_t v) {
      const u128 product = u128{v} * whole;
      const auto high = static_cast<std::uint64_t>(product >> 64);
      const int length =
          high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(product));
      return length - 53;
    };
    const int dropped = droppedBits(value);
    const std::uint64_t mask = (std::uint64_t{1} << dropped) - 1;
    const int spread = dropped - 12 + random.below(5);  // to 2^4 times the first rounding's reach
    std::uint64_t offset = 1 + (random.next() & ((std::uint64_t{1} << (spread < dropped - 1 ? spread : dropped - 2)) - 1));
    if (random.below(4) == 0) offset = 1 + random.below(2);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const std::uint64_t rest = random.coin() ? half + offset : half - offset;
    value = (value & ~mask) | ((rest * inverse) & mask);
    if (droppedBits(value) == dropped) {  // else the new low bits changed the length: again
      *factor = static_cast<std::int32_t>(whole);
      *significand = value;
      return;
    }
  }
}

// The dialogue's step exactly: fromInt32, multiply, toDouble.
inline std::uint64_t exactStep(std::int32_t factor, std::uint64_t value, std::uint16_t* flags) {
  const Bits widened = soft::fromDouble(value, flags);
  return soft::toDouble(soft::multiply(soft::fromInt32(factor), widened, kRunWord, flags), kRunWord, flags);
}

// A double to start a step from: any double, odd significands of every
// length (products that end at each bit, ties of both roundings), and near
// ties that only the first rounding makes ties.
inline void stepOperands(Random& random, std::int32_t* factor, std::uint64_t* value) {
  const int bits = 1 + random.below(53);
  const int exponent = random.below(8) == 0 ? random.below(2047) : 1023 + random.below(1200) - 600;
  const std::uint64_t s = (random.next() >> (64 - bits)) | 1 | (std::uint64_t{1} << (bits - 1));
  *value = (random.next() & kJ) | static_cast<std::uint64_t>(exponent) << 52 | ((s << (53 - bits)) & 0xFFFFFFFFFFFFF);
  switch (random.below(4)) {
    case 0: *factor = static_cast<std::int32_t>(random.next()); break;
    case 1: *factor = static_cast<std::int16_t>(random.next()); break;
    case 2: *factor = static_cast<std::int32_t>((random.next() >> (33 + random.below(31))) | 1); break;
    default: *factor = random.below(64) == 0 ? 0 : static_cast<std::int32_t>(1 + random.below(200)); break;
  }
  if (random.below(3) == 0) {
    std::uint64_t near;
    nearTie(random, factor, &near);
    *value = (*value & 0xFFF0000000000000) | (near & 0xFFFFFFFFFFFFF);
  }
  if (random.below(16) == 0) *value = random.next();
  if (random.coin() && *factor != INT32_MIN) *factor = -*factor;
}

// The dialogue's products: a run of one step through the type, the step
// in integers alone, and runs of many, against the exact steps.
inline void checkProducts(Tally& tally) {
  Random random(15);
  const long pairs = pairsPerCheck();
  for (long i = 0; i < pairs; ++i) {
    std::int32_t factor;
    std::uint64_t value;
    stepOperands(random, &factor, &value);
    std::uint16_t exactFlags = 0;
    const std::uint64_t exact = exactStep(factor, value, &exactFlags);
    soft::statusFlags = 0;
    platform::ProductRun runs[] = {{factor, 0, std::bit_cast<double>(value)}};
    if (SoftExtended::productsQuietly(runs, 1) == 1) {
      ++tally.taken;
      const std::uint64_t result = std::bit_cast<std::uint64_t>(runs[0].value);
      if (result != exact || soft::statusFlags != exactFlags) {
        tally.fail("%d * %016llX: quiet %016llX flags %02X, exact %016llX flags %02X", factor,
                   static_cast<unsigned long long>(value), static_cast<unsigned long long>(result), soft::statusFlags,
                   static_cast<unsigned long long>(exact), exactFlags);
      }
    } else if (soft::statusFlags != 0) {
      tally.fail("%d * %016llX declined, flags %02X set", factor, static_cast<unsigned long long>(value),
                 soft::statusFlags);
    }
    soft::statusFlags = 0;
    std::uint64_t integers;
    std::uint16_t flags = 0;
    if (fast::productInIntegers(factor, value, &integers, &flags)) {
      ++tally.taken;
      if (integers != exact || flags != exactFlags) {
        tally.fail("in integers %d * %016llX: %016llX flags %02X, exact %016llX flags %02X", factor,
                   static_cast<unsigned long long>(value), static_cast<unsigned long long>(integers), flags,
                   static_cast<unsigned long long>(exact), exactFlags);
      }
    }
  }
}

// Runs of steps from a factor of either sign less by 1 or 0 each time, one
// run alone or two side by side: every step taken is the exact one, with
// the flags of those steps alone.
inline void checkRuns(Tally& tally) {
  Random random(16);
  const long cases = pairsPerCheck() / 100;
  for (long i = 0; i < cases; ++i) {
    platform::ProductRun starts[2];
    for (platform::ProductRun& run : starts) {
      std::int32_t factor;
      std::uint64_t value;
      stepOperands(random, &factor, &value);
      if (random.coin()) value = 0x3FF0000000000000;  // 1
      run = {static_cast<std::int16_t>(factor), random.below(3) == 0 ? 0 : 1, std::bit_cast<double>(value)};
    }
    std::int32_t steps = 1 + random.below(300);
    if (random.below(8) == 0) {  // a run that reaches an end of the factors' 32 bits
      const std::int32_t decrement = random.coin() ? 1 : -1 - random.below(3);
      starts[0] = {decrement > 0 ? INT32_MIN + random.below(8) : INT32_MAX - random.below(8), decrement, 1};
      steps = 1 + random.below(12);
    }
    platform::ProductRun runs[2] = {starts[0], starts[1]};
    soft::statusFlags = 0;
    const std::int32_t taken = SoftExtended::productsQuietly(runs, steps);
    const std::uint16_t runFlags = soft::statusFlags;
    soft::statusFlags = 0;
    tally.taken += taken;
    std::uint16_t flags = 0;
    bool same = true;
    for (int r = 0; r < 2; ++r) {
      std::uint64_t value = std::bit_cast<std::uint64_t>(starts[r].value);
      for (std::int32_t step = 0; step < taken; ++step) {
        const std::int64_t factor = std::int64_t{starts[r].factor} - std::int64_t{step} * starts[r].decrement;
        same = same && factor >= INT32_MIN && factor <= INT32_MAX;  // no step past the factors' end
        value = exactStep(static_cast<std::int32_t>(factor), value, &flags);
      }
      same = same && value == std::bit_cast<std::uint64_t>(runs[r].value);
    }
    if (!same || flags != runFlags) {
      tally.fail("runs from %d by %d on %016llX and %d by %d on %016llX, %d steps: took %d, flags %02X, exact %02X",
                 starts[0].factor, -starts[0].decrement, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(starts[0].value)),
                 starts[1].factor, -starts[1].decrement, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(starts[1].value)),
                 steps, taken, runFlags, flags);
    }
  }
}

// Every check, by name, for the drivers.
struct Check {
  const char* name;
  void (*run)(Tally&);
};
inline constexpr Check kChecks[] = {
    {"MultiplyByTen", checkMultiplyByTen},
    {"Multiply", checkMultiply},
    {"AddExactly", checkAddExactly},
    {"Add", checkAdd},
    {"DivideByTen", checkDivideByTen},
    {"Divide", checkDivide},
    {"DivideByPowerOfTwo", checkDivideByPowerOfTwo},
    {"Operators", checkOperators},
    {"Conversions", checkConversions},
    {"ChainOfTenths", checkChainOfTenths},
    {"RingMargin", checkRingMargin},
    {"Digit", checkDigit},
    {"DigitRun", checkDigitRun},
    {"Products", checkProducts},
    {"Runs", checkRuns},
};

}  // namespace fast_layer_checks

#undef CALCOMB_BITS
