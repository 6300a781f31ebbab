// The formatter's shortcuts in the software extended type, fast paths as
// those of soft_fast.h (false where they do not apply): its chain of tenths,
// three divisions at a time and only counted while the ring that keeps them
// would lose them again, and its digit step on whole numbers. The type falls
// back on its own operations where they decline (soft_extended.h).
#pragma once

#include <cstdint>

#include "platform/extended_op.h"
#include "platform/soft/soft_bits.h"
#include "platform/soft/soft_fast.h"

namespace platform::soft::fast {

// Three tenths at once, for the chain, whose every step depends on the one
// before. A step takes a significand s to (c s + 2) / 5, that is c s / 5
// rounded (a fifth is never a tie), where its factor c is 8, or 4 from
// kLarge on; the exponent drops by 4 or 3 (soft_fast.h, kLarge). With
// s = 125a + b, three steps give
//   s1 = 25 c1 a + b1,   s2 = 5 c1 c2 a + b2,   s3 = c1 c2 c3 a + b3,
// with b1 = (c1 b + 2) / 5, b2 = (c2 b1 + 2) / 5 and b3 = (c3 b2 + 2) / 5,
// since the parts in a are multiples of five. The b's depend on b and the
// factors alone, and the factors change with s at three places only. So
// three steps are one division by 125 and one look-up, where single steps
// are three divisions in a row. Checked against one exact division after
// another, at and around the three places, by the fast layer's check
// ChainOfTenths (tests/platform/fast_layer_checks.h).
namespace tenths {

constexpr std::uint64_t factorOf(std::uint64_t s) { return s >= kLarge ? 4 : 8; }
constexpr std::uint64_t step(std::uint64_t s) { return static_cast<std::uint64_t>((u128{s} * factorOf(s) + 2) / 5); }

// The factors of three steps from s.
struct Factors {
  std::uint64_t c[3];
  constexpr bool operator==(const Factors&) const = default;
};

constexpr Factors factorsFrom(std::uint64_t s) {
  Factors factors{};
  for (std::uint64_t& c : factors.c) {
    c = factorOf(s);
    s = step(s);
  }
  return factors;
}

// The significands from 2^63 on, in four stretches. The factors change where
// s, then s1, then s2 reach kLarge: at kLarge; where s1 = (4s + 2) / 5 does,
// 4s + 2 >= 5 kLarge, that is from s = kLarge * 5/4, a whole number; and
// likewise where s2 does, from kLarge * 25/16 (1.25, 1.5625 and 1.953125
// times 2^63).
inline constexpr std::uint64_t kStretchStarts[4] = {kIntegerBit, kLarge, 0xC800000000000000, 0xFA00000000000000};
static_assert(kStretchStarts[2] == kLarge / 4 * 5 && kStretchStarts[3] == kStretchStarts[2] / 4 * 5);

// Whether stretch r has the same factors at its first and last significand,
// and other ones than the significand before it. That is enough for the
// whole stretch: its first factor is fixed (s against kLarge), so s1 rises
// with s, and the second factor (s1 against kLarge) can change only once,
// from 8 to 4; the same at both ends, it is the same throughout. Then s2
// rises with s too, and so the third factor holds as well.
constexpr bool factorsHold(int r) {
  const std::uint64_t first = kStretchStarts[r];
  const std::uint64_t last = r == 3 ? ~std::uint64_t{0} : kStretchStarts[r + 1] - 1;
  return factorsFrom(first) == factorsFrom(last) && (r == 0 || factorsFrom(first - 1) != factorsFrom(first));
}
static_assert(factorsHold(0) && factorsHold(1) && factorsHold(2) && factorsHold(3));

// A round's entry for b: the parts b1, b2 and b3, and which of the three
// steps are inexact (bit i for the step from s, s1 or s2, whose b, b1 or b2
// tells whether it is a multiple of five).
struct Parts {
  std::uint16_t b[3];
  std::uint8_t inexact;
};
static_assert(sizeof(Parts) == 8);

// A round in a stretch: step i's significand is a * multiplier[i] + the
// parts' b[i], its exponent drop[i] lower (3 for a factor of 4, 4 for 8);
// parts[b] for each b from 0 to 124.
struct Stretch {
  std::uint64_t multiplier[3];  // 25 c1, 5 c1 c2, c1 c2 c3
  int drop[3];
  int drops;  // the three together
  Parts parts[125];
};

constexpr Stretch stretchFrom(std::uint64_t start) {
  const Factors factors = factorsFrom(start);
  Stretch stretch{};
  std::uint64_t multiplier = 125;
  for (int i = 0; i < 3; ++i) {
    multiplier = multiplier / 5 * factors.c[i];
    stretch.multiplier[i] = multiplier;
    stretch.drop[i] = factors.c[i] == 4 ? 3 : 4;
    stretch.drops += stretch.drop[i];
  }
  for (std::uint64_t b = 0; b < 125; ++b) {
    std::uint64_t part = b;
    for (int i = 0; i < 3; ++i) {
      stretch.parts[b].inexact |= static_cast<std::uint8_t>((part % 5 != 0) << i);
      part = (factors.c[i] * part + 2) / 5;
      stretch.parts[b].b[i] = static_cast<std::uint16_t>(part);
    }
  }
  return stretch;
}

inline constexpr Stretch kStretches[4] = {stretchFrom(kStretchStarts[0]), stretchFrom(kStretchStarts[1]),
                                          stretchFrom(kStretchStarts[2]), stretchFrom(kStretchStarts[3])};

// Where a round of three steps from s starts: s = 125a + b, the stretch
// that s lies in, and the parts of b in it.
struct Round {
  std::uint64_t a;
  const Stretch* stretch;
  const Parts* parts;
};

CALCOMB_EXTENDED_OP Round roundFrom(std::uint64_t s) {
  const std::uint64_t a = s / 125;
  const int r = static_cast<int>(s >= kStretchStarts[1]) + static_cast<int>(s >= kStretchStarts[2]) +
                static_cast<int>(s >= kStretchStarts[3]);
  const Stretch* stretch = &kStretches[r];
  return {a, stretch, &stretch->parts[s - a * 125]};
}

// The chain as it goes: the latest quotient, how many there have been, and
// which divisions made were inexact (nonzero if any).
struct Chain {
  std::uint64_t significand;
  int exponent;
  std::int32_t count = 0;
  std::uint32_t inexact = 0;
};

// Rounds of three steps, counted and not kept, while the round's latest
// quotient is sure to be overwritten in the ring before anything reads it:
// while the exponent of the round's first is above farExponent
// (tenthsQuietly says why).
CALCOMB_EXTENDED_OP void countFar(Chain& chain, int farExponent) {
  while (chain.exponent > farExponent) {
    const Round round = roundFrom(chain.significand);
    chain.significand = round.a * round.stretch->multiplier[2] + round.parts->b[2];
    chain.exponent -= round.stretch->drops;
    chain.inexact |= round.parts->inexact;
    chain.count += 3;
  }
}

// The rest of the chain, each quotient kept in its slot, count % ringSize,
// while they are above the limit.
template <typename Keep>
CALCOMB_EXTENDED_OP void keepNear(Chain& chain, Bits limit, int ringSize, Keep keep) {
  int slot = chain.count % ringSize;  // from here on without a division
  const auto keptIfAbove = [&](std::uint64_t s, int e) {
    if (e < exponentOf(limit) || (e == exponentOf(limit) && s <= limit.significand)) return false;
    keep(slot, Bits{s, static_cast<std::uint16_t>(e)});
    slot = slot + 1 == ringSize ? 0 : slot + 1;
    ++chain.count;
    return true;
  };
  if (!keptIfAbove(chain.significand, chain.exponent)) return;
  for (;;) {
    const Round round = roundFrom(chain.significand);
    const Stretch& stretch = *round.stretch;
    const Parts parts = *round.parts;
    for (int i = 0; i < 3; ++i) {
      chain.significand = round.a * stretch.multiplier[i] + parts.b[i];
      chain.exponent -= stretch.drop[i];
      chain.inexact |= parts.inexact & (1u << i);
      if (!keptIfAbove(chain.significand, chain.exponent)) return;
    }
  }
}

}  // namespace tenths

// The formatter's chain of tenths: value, value / 10, value / 100, ...,
// each quotient divided from the one before, while they exceed limit, both
// positive and normal; the i-th is handed to keep(i % ringSize, it) as it
// comes, and *count says how many there were. With the limit's exponent 8
// or more every quotient made stays normal (a tenth lowers the exponent by
// 4 at most), so nothing but inexact can arise, set once for them all, from
// the divisions made: one for each quotient kept.
//
// A quotient that ringSize more follow is overwritten in the ring before
// anything reads it. The latest of a round of three is followed by ringSize
// more when the one that far after it, ringSize + 2 steps from the round's
// first, is above the limit, and so, since a step lowers the exponent by 4
// at most, when the round's first has an exponent above the limit's by more
// than 4 (ringSize + 2): such rounds are only counted. (A step lowers it
// by 4 one time in three at most, so long rings have some slack.) Checked
// with rings of several sizes, starting exponents across that margin and
// the steps that lower the exponent most, by the fast layer's check
// RingMargin, which fails for a ring of one with a margin 3 less.
template <typename Keep>
CALCOMB_EXTENDED_OP bool tenthsQuietly(Bits value, Bits limit, int ringSize, Keep keep, std::int32_t* count,
                                       std::uint16_t* flags) {
  if (!nearestEven64() || !isNormal(value) || !isNormal(limit) || signOf(value) || signOf(limit) ||
      exponentOf(limit) < 8) {
    return false;
  }
  tenths::Chain chain{value.significand, exponentOf(value)};
  tenths::countFar(chain, exponentOf(limit) + 4 * (ringSize + 2));
  tenths::keepNear(chain, limit, ringSize, keep);
  *count = chain.count;
  *flags |= inexactIf(chain.inexact != 0);
  return true;
}

// The formatter's digit step on one of its tenths q and the tens before it,
// t = 10 trunc(q'), kept as a whole number of 64 bits (0 at first):
// trunc(q - t) as a 32-bit integer, and t := 10 trunc(q), where q is below
// 2^63 and not below t. Then q - t is exact and so is every step: nothing
// is raised. Under the run's rounding only: under another precision the
// difference itself would be rounded. Checked against the type's own
// operations by the fast layer's check Digit
// (tests/platform/fast_layer_checks.h).
CALCOMB_EXTENDED_OP bool digitQuietly(Bits quotient, std::uint64_t* tens, std::int32_t* digit) {
  if (!nearestEven64() || signOf(quotient) || !isNormal(quotient)) return false;
  const int power = exponentOf(quotient) - kBias;  // q in [2^power, 2^(power + 1))
  if (power > 62) return false;
  const std::uint64_t whole = power >= 0 ? quotient.significand >> (63 - power) : 0;
  const std::uint64_t before = *tens;
  if (whole < before || whole - before > 0x7FFFFFFF || whole > (~std::uint64_t{0}) / 10) return false;
  *digit = static_cast<std::int32_t>(whole - before);
  *tens = whole * 10;
  return true;
}

// The digit step of the formatter's runs under the run's rounding (the
// type's digitSteps): digitQuietly without its checks, which for the run's
// operands always pass. Under 64-bit nearest-even rounding every quotient of
// the chain is q(i + 1) = q(i) / 10 rounded, positive and normal, above a
// limit of at least 1/2 (so the power below is -1 or more) and the one
// after the latest, q(k), at most the limit, below 1. Let M = trunc(q(i + 1)).
// Then 10 M <= q(i) < 10 M + 10: if q(i) were below 10 M, a whole number
// below 2^64 and so on q(i)'s grid, it would be 10 M less a unit of q(i) at
// least, and q(i) / 10 below M by at least 0.8 of a unit of the values just
// under M (ten times M is at least three binades up), so rounded below M;
// and q(i) / 10 at or above M + 1 rounds to M + 1 or more. So each digit is
// 0 to 9, trunc(q(k - 1)) is at most 9, and the n-th quotient read back has
// a whole part below 10^n: for the 18 at most that a run reads, below
// 10^18, under 2^63 and with ten times it under 2^64. Checked on the
// formatter's own chains, limit and ring, through every quotient the ring
// holds, against digitQuietly and the exact routines by the fast layer's
// check DigitRun (tests/platform/fast_layer_checks.h).
CALCOMB_EXTENDED_OP std::int32_t digitOfChain(Bits quotient, std::uint64_t* tens) {
  const int power = exponentOf(quotient) - kBias;  // -1 to 59
  // The whole part without a branch: shifted by 63 - power in two, so that
  // a quotient below 1 (power -1, shifted by 64) gives 0.
  const std::uint64_t whole = (quotient.significand >> 1) >> (62 - power);
  const std::uint64_t before = *tens;
  *tens = whole * 10;
  return static_cast<std::int32_t>(whole - before);
}

// A value that is +0 or a whole number below 2^64, as that number; false
// for any other.
CALCOMB_EXTENDED_OP bool wholeOf(Bits value, std::uint64_t* whole) {
  if (isZero(value) && !signOf(value)) {
    *whole = 0;
    return true;
  }
  const int power = exponentOf(value) - kBias;
  if (signOf(value) || !isNormal(value) || power < 0 || power > 63) return false;
  if (power < 63 && (value.significand << (power + 1)) != 0) return false;  // a fraction
  *whole = value.significand >> (63 - power);
  return true;
}

}  // namespace platform::soft::fast
