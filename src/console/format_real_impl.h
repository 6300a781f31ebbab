// The conversion of formatReal, over any extended type with the operations
// of platform/extended.h: the program instantiates it with its own, the
// tests with both implementations to compare them.
//
// It works digit by digit in extended arithmetic, and every digit
// it prints, the last included, is the one these steps give, not the exact
// decimal expansion: -544640779788161449984 prints as "-5.446407797881615E+020"
// and 34734290649697.375 with 16 digits as " 3.473429064969737E+013".
#pragma once

#include <cstdint>

#include "console/format_real.h"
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

template <typename Extended>
Extended ten() { return Extended::fromInt32(10); }
template <typename Extended>
Extended one() { return Extended::fromInt32(1); }
template <typename Extended>
Extended five() { return Extended::fromInt32(5); }
template <typename Extended>
Extended half() { return Extended::fromBits(0x3FFE, std::uint64_t{1} << 63); }
// 14757395258967641293 * 2^-67, the extended value nearest to 0.1.
template <typename Extended>
Extended tenth() { return Extended::fromBits(0x3FFB, 0xCCCCCCCCCCCCCCCD); }
// 10384593717069655257 * 2^-113, the extended value nearest to 10^-15.
template <typename Extended>
Extended epsilon() { return Extended::fromBits(0x3FCD, 0x901D7CF73AB0ACD9); }

// The digit text: position 1 is the sign slot, 2 the carry slot, digits from 3.
class DigitText {
 public:
  DigitText() { text_.append(" 0"); }

  std::int32_t last() const { return last_; }
  char at(std::int32_t position) const { return text_[index(position)]; }
  ShortText& text() { return text_; }

  // A "digit" of 10 (a quotient that rounded up) carries into the one before.
  void writeDigit(std::int32_t digit) {
    ++last_;
    auto character = static_cast<unsigned char>((48 + digit) & 0xFF);
    if (static_cast<std::int32_t>(text_.size()) < last_) text_.push(' ');
    text_[index(last_)] = static_cast<char>(character);
    if (character > '9') {
      text_[index(last_)] = static_cast<char>(character - 10);
      addOne(last_ - 1);
    }
  }

  // Stops at the carry slot at the latest, which starts as "0".
  void addOne(std::int32_t position) {
    while (position >= 1) {
      char& c = text_[index(position)];
      ++c;
      if (c <= '9') return;
      c = '0';
      --position;
    }
  }

 private:
  static std::size_t index(std::int32_t position) { return static_cast<std::size_t>(position - 1); }

  ShortText text_;
  std::int32_t last_ = 2;
};

inline void appendExponent(ShortText& text, std::int32_t exponent) {
  text.push('E');
  text.push(exponent < 0 ? '-' : '+');
  ShortText digits = formatInteger(exponent < 0 ? -exponent : exponent);
  for (std::size_t n = digits.size(); n < kExponentField - 2; ++n) text.push('0');
  text.append(digits.view());
}

// Inserts the decimal point and the zeros the fixed layout needs,
// then keeps `decimals` digits behind the point (none: no point either).
inline void layOutFixed(ShortText& text, bool negative, std::int32_t exponent, std::int32_t decimals) {
  std::int32_t t = 3;
  if (!negative) {
    text.erase(0);
    t = 2;
  }
  if (exponent >= 0) {
    auto length = static_cast<std::int32_t>(text.size());
    if (length < t + exponent + decimals - 1) {
      auto zeros = static_cast<std::size_t>(t + exponent + decimals - length);
      text.insert(text.size(), zeros < kMostZerosAtOnce ? zeros : kMostZerosAtOnce, '0');
    }
    text.insert(static_cast<std::size_t>(t + exponent - 1), 1, '.');
  } else {
    auto zeros = static_cast<std::size_t>(-exponent);
    text.insert(static_cast<std::size_t>(t - 2), zeros < kMostZerosAtOnce ? zeros : kMostZerosAtOnce,
                '0');
    text.insert(static_cast<std::size_t>(t - 1), 1, '.');
  }
  std::size_t point = text.view().find('.');
  text.truncate(decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point);
}

template <typename Extended>
ShortText specialValueText(Extended value) {
  if ((value.significand() << 1) != 0) return ShortText("Nan");
  return ShortText(value.signBit() ? "-Inf" : "+Inf");
}

template <typename Extended>
ShortText format(Extended value, std::int32_t w, std::int32_t f) {
  if (w == kNoWidth) w = kMaxLength;
  ShortText result;
  if (value.biasedExponent() == 0x7FFF) {
    result = specialValueText(value);
  } else {
    const Extended t1 = one<Extended>() - epsilon<Extended>();
    const Extended t01 = tenth<Extended>() - epsilon<Extended>();
    const Extended t5 = five<Extended>() - epsilon<Extended>();

    bool negative = value.signBit();
    Extended a = value.magnitude();

    std::int32_t p = kPrecision;
    if (f > kMostDecimals) f = kMostDecimals;
    if (f < 0) {
      if (0 <= w && w < kMinLength) w = kMinLength;
      if (0 < w && w < kMaxLength) p = w - 7;
    }

    DigitText digits;
    std::int32_t e = 0;

    // Integer digits from the chain of rounded tenths of a.
    Extended quotients[kRingSize];
    const Extended tenValue = ten<Extended>();
    Extended q = a;
    std::int32_t k = 0;
    int slot = 0;  // k % kRingSize, kept without a division in this hot loop
    while (q > t1) {
      quotients[slot] = q;
      slot = slot + 1 == kRingSize ? 0 : slot + 1;
      ++k;
      q = q / tenValue;
    }
    if (k != 0) {
      e = k - 1;
      Extended prev = Extended::fromInt32(0);
      std::int32_t j = k - 1;
      do {
        const Extended& quotient = quotients[j % kRingSize];
        digits.writeDigit((quotient - prev).truncated().toInt32());
        --p;
        prev = quotient.truncated() * ten<Extended>();
        --j;
      } while (!(j < 0 || p == 0));
      if (p == 0 && j >= 0) {
        p = -1;
        if ((quotients[j % kRingSize] - prev).truncated() > t5) digits.addOne(digits.last());
      }
    }

    if (a > t1) a = a - a.truncated();
    if (f >= 0 && p > f) p = f;

    // Below one: scale up to the first digit.
    if (digits.last() == 2 && a != Extended::fromInt32(0)) {
      while (a < t01) {
        a = a * ten<Extended>();
        --e;
        if (f >= 0) --p;
      }
      --e;
    }

    if (p >= 0) {
      Extended m = one<Extended>();
      for (std::int32_t i = 0; i < p; ++i) m = m * ten<Extended>();
      Extended r = half<Extended>() / m;
      if (a >= r) a = a + r;
      if (a.truncated() == one<Extended>()) {
        digits.addOne(digits.last());
        a = a - a.truncated();
      }
      for (std::int32_t i = 0; i < p; ++i) {
        a = a > t1 ? (a - a.truncated()) * ten<Extended>() : a * ten<Extended>();
        digits.writeDigit(a.truncated().toInt32());
      }
    }

    result = digits.text();
    result.truncate(static_cast<std::size_t>(digits.last()));
    if (result[1] == '0') {
      result.erase(1);
    } else {
      ++e;  // a carry reached the carry slot
    }
    if (negative) result[0] = '-';

    if (f < 0 || e > kScientificThreshold) {
      result.insert(2, 1, '.');
      appendExponent(result, e);
    } else {
      layOutFixed(result, negative, e, f);
    }
  }
  auto length = static_cast<std::int32_t>(result.size());
  if (length < w) result.insert(0, static_cast<std::size_t>(w - length), ' ');
  return result;
}

}  // namespace console::format_real_impl
