// The conversion of formatReal, over any extended type with the operations
// of platform/extended.h: the program instantiates it with its own, the
// tests with both implementations to compare them.
//
// It works digit by digit in extended arithmetic, every step one rounded
// extended operation, and every digit it prints, the last included, is the
// one these steps give, not the exact decimal expansion:
// -544640779788161449984 prints as "-5.446407797881615E+020" and
// 34734290649697.375 with 16 digits as " 3.473429064969737E+013".
//
// The conversion of a finite value v, p significant digits wanted (16, or
// fewer for a narrow scientific field), f decimals (negative: scientific):
//   1. a := |v|. The digit text is a sign slot, a carry slot holding "0",
//      and the digits after them; e := 0.
//   2. Tenths: q(0) = a, q(i + 1) = q(i) / 10, while q(i) > T1 = 1 - 10^-15;
//      k of them, of which only the latest 18 are kept (a ring).
//   3. Integer digits, from q(k - 1) up, while digits are wanted: the digit
//      trunc(q(j) - t) with t = 10 trunc(q(j + 1)) (0 for the first); e :=
//      k - 1. If the wanted digits run out with quotients left, the next
//      one's digit decides alone: above T5 = 5 - 10^-15 it adds one to the
//      last digit, and no fraction digit follows.
//   4. Fraction: a := a - trunc(a) when a > T1; at most f digits to go.
//   5. Below one (no integer digit, a not 0): a := 10 a while a < T01 =
//      0.1 - 10^-15, one less e each time, and in the fixed layout one digit
//      less to go; then e := e - 1.
//   6. Fraction digits, n to go: a := a + 0.5 / 10^n where that is not
//      more than a; a whole 1 in a carries into the last digit; then n
//      times a := 10 (a - trunc(a)) and the digit trunc(a).
//   7. A carry into the carry slot makes it the first digit and e one more;
//      otherwise the slot goes. "-" goes into the sign slot for a negative
//      v (a negative zero too).
//   8. Layout: scientific when f < 0 or e > 35 ("d.ddd" and "E+eee"),
//      otherwise fixed (the point after e + 1 digits, zeros to fill, f
//      decimals kept); then blanks in front up to the field's width.
// A digit of 10 (a quotient that rounded up to a whole ten) carries into the
// digit before it, as does every carry in steps 3 and 6.
#pragma once

#include <cstdint>

#include "console/real_field.h"
#include "console/short_text.h"
#include "console/text_stream.h"

namespace console::format_real_impl {

constexpr std::int32_t kMaxLength = 23;
constexpr std::int32_t kMinLength = 9;
constexpr std::int32_t kExponentField = 5;
constexpr std::int32_t kPrecision = kMaxLength - kExponentField - 2;  // 16
constexpr std::int32_t kMostDecimals = 16;
constexpr std::int32_t kScientificThreshold = 35;
constexpr std::size_t kMostZerosAtOnce = 40;
constexpr int kRingSize = 18;  // 16 digits and one rounding digit are ever read
static_assert(kPrecision + 1 < kRingSize);

// The constants of the conversion, made where they are used so that the
// compiler sees their values (the software type then takes its paths for
// ten at compile time), and the three thresholds formed from them, each by
// one extended subtraction: just below 1, 0.1 and 5 by 10^-15, so that a
// value that close below a power of ten counts as reaching it.
template <typename Extended>
struct Constants {
  static Extended zero() { return Extended::fromInt32(0); }
  static Extended one() { return Extended::fromInt32(1); }
  static Extended ten() { return Extended::fromInt32(10); }
  static Extended half() { return Extended::fromBits(0x3FFE, std::uint64_t{1} << 63); }
  // 14757395258967641293 * 2^-67, the extended value nearest to 0.1.
  static Extended tenth() { return Extended::fromBits(0x3FFB, 0xCCCCCCCCCCCCCCCD); }
  // 10384593717069655257 * 2^-113, the extended value nearest to 10^-15.
  static Extended epsilon() { return Extended::fromBits(0x3FCD, 0x901D7CF73AB0ACD9); }

  Extended belowOne = one() - epsilon();                      // 18446744073709533169 * 2^-64
  Extended belowTenth = tenth() - epsilon();                  // 14757395258967493719 * 2^-67
  Extended belowFive = Extended::fromInt32(5) - epsilon();    // 11529215046068467454 * 2^-61
};

// The digit text: the sign slot, the carry slot, then the digits, at
// 0-based indices.
class DigitText {
 public:
  static constexpr std::size_t kSignSlot = 0;   // a blank; "-" once a negative sign is applied
  static constexpr std::size_t kCarrySlot = 1;  // "0" until a carry runs into it

  DigitText() { text_.append(" 0"); }

  // The index of the last digit written; the carry slot while there is none.
  std::size_t last() const { return last_; }
  bool noDigits() const { return last_ == kCarrySlot; }
  ShortText& text() { return text_; }

  // A "digit" of 10 (a quotient that rounded up) carries into the one before.
  void writeDigit(std::int32_t digit) {
    ++last_;
    auto character = static_cast<unsigned char>((48 + digit) & 0xFF);
    if (text_.size() <= last_) text_.push(' ');
    text_[last_] = static_cast<char>(character);
    if (character > '9') {
      text_[last_] = static_cast<char>(character - 10);
      addOne(last_ - 1);
    }
  }

  // Adds one at index, carrying to the left; the carry slot, which starts
  // as "0", stops it at the latest.
  void addOne(std::size_t index) {
    for (std::size_t at = index + 1; at-- > 0;) {
      char& c = text_[at];
      ++c;
      if (c <= '9') return;
      c = '0';
    }
  }

 private:
  ShortText text_;
  std::size_t last_ = kCarrySlot;
};

inline void appendExponent(ShortText& text, std::int32_t exponent) {
  text.push('E');
  text.push(exponent < 0 ? '-' : '+');
  ShortText digits = formatInteger(exponent < 0 ? -exponent : exponent);
  for (std::size_t n = digits.size(); n < kExponentField - 2; ++n) text.push('0');
  text.append(digits.view());
}

// The fixed layout of a text that holds the sign slot and the digits:
// the sign slot goes for a positive value; the decimal point comes after
// exponent + 1 digits, zeros appended to reach it and its decimals, or, for
// a negative exponent, zeros put in front of the digits with the point
// after the first; then `decimals` digits are kept behind the point (none:
// no point either).
inline void layOutFixed(ShortText& text, bool negative, std::int32_t exponent, std::int32_t decimals) {
  if (!negative) text.erase(DigitText::kSignSlot);
  const std::int32_t first = negative ? 1 : 0;  // the first digit's index
  const auto limited = [](std::int32_t zeros) {
    return static_cast<std::size_t>(zeros) < kMostZerosAtOnce ? static_cast<std::size_t>(zeros) : kMostZerosAtOnce;
  };
  if (exponent >= 0) {
    const std::int32_t point = first + exponent + 1;  // the index the point goes to
    const auto length = static_cast<std::int32_t>(text.size());
    if (length < point + decimals) text.insert(text.size(), limited(point + decimals + 1 - length), '0');
    text.insert(static_cast<std::size_t>(point), 1, '.');
  } else {
    text.insert(static_cast<std::size_t>(first), limited(-exponent), '0');
    text.insert(static_cast<std::size_t>(first + 1), 1, '.');
  }
  std::size_t point = text.view().find('.');
  text.truncate(decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point);
}

template <typename Extended>
ShortText specialValueText(Extended value) {
  if ((value.significand() << 1) != 0) return ShortText("Nan");
  return ShortText(value.signBit() ? "-Inf" : "+Inf");
}

// The chain of rounded tenths of a magnitude, q, q / 10, q / 100, ..., each
// divided from the one before. Only the latest kRingSize are kept; the
// digits read them back from the latest. The ring is written before it is
// read, and so left as the type's default constructor leaves it: unset.
template <typename Extended>
class Quotients {
 public:
  // Divides until the quotient no longer exceeds belowOne; returns how many
  // quotients there were. A routine of its own, as the steps are: the
  // formatter's hottest loop.
  [[gnu::noinline]] std::int32_t collect(Extended magnitude, const Constants<Extended>& c) {
    // A copy that stays in a register: the ring's stores could alias c.
    const Extended belowOne = c.belowOne;
    const std::int32_t count = Extended::tenths(magnitude, belowOne, ring_, kRingSize);
    latest_ = (count + kRingSize - 1) % kRingSize;
    return count;
  }

  // Reads the quotients back: the latest, then the one before it, and so
  // on. A value apart from the ring, so that where it is a local whose
  // address is never taken its place stays in a register, whatever the
  // loop that reads calls.
  class Reader {
   public:
    explicit Reader(const Quotients& quotients) : ring_(quotients.ring_), at_(quotients.latest_) {}
    const Extended& next() {
      const Extended& quotient = ring_[at_];
      at_ = at_ == 0 ? kRingSize - 1 : at_ - 1;
      return quotient;
    }

   private:
    const Extended* ring_;
    int at_;
  };

 private:
  Extended ring_[kRingSize];
  int latest_ = 0;
};

// A step of the conversion in a routine of its own, not inline: each is
// compiled as a routine by itself, and a conversion that skips one pays
// nothing for its code; natively they run as fast as inline. Why the module
// wants it: bench/README.md, "The shapes that the module's speed asks for".
#define CALCOMB_OUT_OF_LINE [[gnu::noinline]]

// A routine whose loop the formatter's time is spent in, at the start of a
// 64-byte block on x86: where the loop's branches fall in the blocks moved
// the software type's random doubles by up to a seventh, with the code
// unchanged, as code before it grew or shrank (bench/README.md, "The digit
// steps chosen once for a run"; bench/format_real_benchmark, the soft rows).
#if defined(__x86_64__) || defined(__i386__)
#define CALCOMB_HOT_LOOP [[gnu::aligned(64)]]
#else
#define CALCOMB_HOT_LOOP
#endif

// One conversion of a finite magnitude into its digit text and decimal
// exponent, in the steps of formatReal.
template <typename Extended>
class Conversion {
 public:
  // digitsToGo: the significant digits wanted; decimals: the digits behind
  // the point, or negative for the scientific layout.
  Conversion(Extended magnitude, std::int32_t digitsToGo, std::int32_t decimals)
      : rest_(magnitude), digitsToGo_(digitsToGo), decimals_(decimals) {}

  // The digits of the magnitude's integer part, from its tenths: the digit
  // of each is what it holds beyond ten times the whole part of the one
  // after it (the type's digit step). When the wanted digits run out first,
  // the next quotient's digit rounds them (5 or more, with the tolerance,
  // rounds up) and no fraction digit follows.
  CALCOMB_OUT_OF_LINE void writeIntegerDigits() {
    Quotients<Extended> quotients;
    const std::int32_t count = quotients.collect(rest_, c_);
    if (count == 0) return;
    exponent_ = count - 1;
    writeDigitsOf(quotients, count);
  }

  // writeIntegerDigits's digits, from the latest of `left` quotients: a
  // routine of its own, which keeps the x87's registers for the loop.
  // The loop runs with the type's digit steps, which the type chooses once
  // for the run (platform/extended.h, digitSteps).
  CALCOMB_OUT_OF_LINE CALCOMB_HOT_LOOP void writeDigitsOf(const Quotients<Extended>& ring, std::int32_t left) {
    // Copies that stay in registers: the digit text's bytes may alias members.
    typename Quotients<Extended>::Reader quotients(ring);
    std::int32_t toGo = digitsToGo_;
    const Extended tens = Extended::digitSteps([&](auto steps) {
      auto carried = steps.first();
      for (; left > 0 && toGo != 0; --left, --toGo) digits_.writeDigit(steps.digit(quotients.next(), &carried));
      return steps.value(carried);
    });
    digitsToGo_ = toGo;
    if (toGo == 0 && left > 0) {
      digitsToGo_ = -1;
      if ((quotients.next() - tens).truncated() > c_.belowFive) digits_.addOne(digits_.last());
    }
  }

  // Leaves the fraction of the magnitude (not of the last quotient), and
  // no more fraction digits to go than the decimals asked for.
  CALCOMB_OUT_OF_LINE void keepFraction() {
    if (rest_ > c_.belowOne) rest_ = rest_ - rest_.truncated();
    if (decimals_ >= 0 && digitsToGo_ > decimals_) digitsToGo_ = decimals_;
  }

  // A magnitude below one, scaled by tens up to its first digit; in the
  // fixed layout each leading zero takes one of the digits to go. The test
  // inline, the work out of line (scaleBelowOne): whole numbers, the
  // dialogue's counts, never reach it.
  void scaleIfBelowOne() {
    if (digits_.noDigits() && rest_ != c_.zero()) scaleBelowOne();
  }
  CALCOMB_OUT_OF_LINE CALCOMB_HOT_LOOP void scaleBelowOne() {
    // Copies that stay in registers: the digit text's bytes may alias any member.
    const Extended ten = c_.ten();
    const Extended belowTenth = c_.belowTenth;
    Extended rest = rest_;
    std::int32_t scaled = 0;
    while (rest < belowTenth) {
      rest = rest * ten;
      ++scaled;
    }
    rest_ = rest;
    exponent_ -= scaled + 1;
    if (decimals_ >= 0) digitsToGo_ -= scaled;
  }

  // Rounds the fraction by half a unit of its last digit, then takes its
  // digits by repeated multiplication by ten and truncation; none for a
  // magnitude whose digits the integer part took. The test inline, the work
  // out of line (writeFractionDigits).
  void writeFractionDigitsIfWanted() {
    if (digitsToGo_ >= 0) writeFractionDigits();
  }
  CALCOMB_OUT_OF_LINE CALCOMB_HOT_LOOP void writeFractionDigits() {
    Extended unit = c_.one();
    for (std::int32_t i = 0; i < digitsToGo_; ++i) unit = unit * c_.ten();
    Extended halfUnit = c_.half() / unit;
    if (rest_ >= halfUnit) rest_ = rest_ + halfUnit;
    if (rest_.truncated() == c_.one()) {
      digits_.addOne(digits_.last());
      rest_ = rest_ - rest_.truncated();
    }
    const Extended ten = c_.ten();
    const Extended belowOne = c_.belowOne;
    Extended rest = rest_;
    for (std::int32_t i = 0; i < digitsToGo_; ++i) {
      // One product by ten for both cases: the routine stays small.
      const Extended fraction = rest > belowOne ? rest - rest.truncated() : rest;
      rest = fraction * ten;
      digits_.writeDigit(rest.truncated().toInt32());
    }
    rest_ = rest;
  }

  // The sign slot and the digits; a carry that reached the carry slot makes
  // it the first digit and the exponent one more.
  CALCOMB_OUT_OF_LINE ShortText signAndDigits(bool negative) {
    ShortText text = digits_.text();
    text.truncate(digits_.last() + 1);
    if (text[DigitText::kCarrySlot] == '0') {
      text.erase(DigitText::kCarrySlot);
    } else {
      ++exponent_;
    }
    if (negative) text[DigitText::kSignSlot] = '-';
    return text;
  }

  std::int32_t exponent() const { return exponent_; }

 private:
  Constants<Extended> c_;
  Extended rest_;  // the magnitude, then its fraction as the digits are taken
  DigitText digits_;
  std::int32_t exponent_ = 0;  // decimal
  std::int32_t digitsToGo_;    // negative: no fraction digits at all
  std::int32_t decimals_;
};

// The field and the significant digits of a finite value: the scientific
// layout (no decimals given) fills a width from 9 to 22 with width - 7
// digits, and widens a smaller one to 9.
struct Field {
  std::int32_t width;
  std::int32_t decimals;
  std::int32_t digits;
};

inline Field fieldFor(std::int32_t width, std::int32_t decimals) {
  Field field{width, decimals < kMostDecimals ? decimals : kMostDecimals, kPrecision};
  if (field.decimals < 0) {
    if (0 <= field.width && field.width < kMinLength) field.width = kMinLength;
    if (0 < field.width && field.width < kMaxLength) field.digits = field.width - 7;
  }
  return field;
}

template <typename Extended>
ShortText formatFinite(Extended value, const Field& field) {
  const bool negative = value.signBit();  // a negative zero too
  Conversion<Extended> conversion(value.magnitude(), field.digits, field.decimals);
  conversion.writeIntegerDigits();
  conversion.keepFraction();
  conversion.scaleIfBelowOne();
  conversion.writeFractionDigitsIfWanted();
  ShortText text = conversion.signAndDigits(negative);
  const std::int32_t exponent = conversion.exponent();
  if (field.decimals < 0 || exponent > kScientificThreshold) {
    text.insert(DigitText::kSignSlot + 2, 1, '.');  // after the first digit
    appendExponent(text, exponent);
  } else {
    layOutFixed(text, negative, exponent, field.decimals);
  }
  return text;
}

// formatReal: value in a field of width, with decimals digits behind the
// point, or negative decimals for the scientific layout.
template <typename Extended>
ShortText format(Extended value, std::int32_t width, std::int32_t decimals) {
  if (width == kNoWidth) width = kMaxLength;
  const Field field = fieldFor(width, decimals);
  const bool special = value.biasedExponent() == 0x7FFF;
  ShortText text = special ? specialValueText(value) : formatFinite(value, field);
  // The field of a special value is the width as given.
  const std::int32_t fieldWidth = special ? width : field.width;
  auto length = static_cast<std::int32_t>(text.size());
  if (length < fieldWidth) text.insert(0, static_cast<std::size_t>(fieldWidth - length), ' ');
  return text;
}

}  // namespace console::format_real_impl

#undef CALCOMB_OUT_OF_LINE
#undef CALCOMB_HOT_LOOP
