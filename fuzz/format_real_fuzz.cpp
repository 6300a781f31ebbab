// formatReal on any extended bits, width and decimals: the text stays within
// the 255-byte limit, fills the width it was given, and is one number laid
// out as the two layouts allow, or a special value.
//
// Where both extended types are built, the software type's text must be the
// x87 type's, byte for byte.
//
// Input: 8 bytes of significand, 2 of sign and exponent, 4 of width, 4 of
// decimals (little-endian).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/format_real.h"
#include "console/format_real_impl.h"
#include "fuzz_check.h"
#include "platform/extended.h"
#ifdef CALCOMB_BOTH_EXTENDED_TYPES
#include "platform/soft/soft_extended.h"
#include "platform/x87/x87_extended.h"
#endif

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

// " 1.200000000000000E+002", "-5E-003", "   10", "0.250", "+Inf", "Nan".
bool isNumberText(std::string_view text) {
  if (text == "+Inf" || text == "-Inf" || text == "Nan") return true;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  std::size_t whole = digitsAt(text, at);
  if (whole == 0) return false;
  at += whole;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::size_t fraction = digitsAt(text, at);
    if (fraction == 0) return false;
    at += fraction;
  }
  if (at < text.size() && text[at] == 'E') {
    if (whole != 1) return false;  // scientific: one digit before the point
    ++at;
    if (at == text.size() || (text[at] != '+' && text[at] != '-')) return false;
    ++at;
    if (digitsAt(text, at) < 3) return false;
    at += digitsAt(text, at);
  }
  return at == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 18) return 0;
  std::uint64_t significand = littleEndianField<std::uint64_t>(data);
  const auto signExponent = littleEndianField<std::uint16_t>(data + 8);
  const auto width = littleEndianField<std::int32_t>(data + 10);
  const auto decimals = littleEndianField<std::int32_t>(data + 14);

  // Any value the format can hold, far beyond the doubles the program
  // widens. With a non-zero exponent the integer bit must be set: the other
  // patterns (unnormals, pseudo-infinities, pseudo-NaNs) are no values at all,
  // and the processor refuses them as operands.
  if ((signExponent & 0x7FFF) != 0) significand |= std::uint64_t{1} << 63;
  platform::Extended value = platform::Extended::fromBits(signExponent, significand);
  console::ShortText text = console::formatReal(value, width, decimals);
  std::string_view view = text.view();

  FUZZ_CHECK(view.size() <= console::ShortText::kCapacity);
  std::int32_t field = width == console::kNoWidth ? 23 : width;
  if (field > 0) {
    std::size_t wanted = static_cast<std::size_t>(field);
    if (wanted > console::ShortText::kCapacity) wanted = console::ShortText::kCapacity;
    FUZZ_CHECK(view.size() >= wanted);
  }
  std::size_t blanks = view.find_first_not_of(' ');
  FUZZ_CHECK(blanks != std::string_view::npos);
  std::string_view number = view.substr(blanks);
  // A field wider than the limit can cut the text short; anything else is whole.
  if (view.size() < console::ShortText::kCapacity) FUZZ_CHECK(isNumberText(number));

#ifdef CALCOMB_BOTH_EXTENDED_TYPES
  using console::format_real_impl::format;
  console::ShortText x87 = format(platform::X87Extended::fromBits(signExponent, significand), width, decimals);
  console::ShortText soft = format(platform::SoftExtended::fromBits(signExponent, significand), width, decimals);
  FUZZ_CHECK(x87.view() == soft.view());
#endif
  return 0;
}
