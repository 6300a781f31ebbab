/*
 * Reads the command line as pairs of a name and a value, from left to right, checking each value
 * against its option's range before storing it. The first error stops the reading and comes back
 * as text, an empty string meaning success. What depends on several options is settled after the
 * last pair, and a field whose option isn't given keeps the caller's value.
 */
#include "digest/options.h"

#include <charconv>
#include <cstring>

namespace digest {

namespace {

// A whole decimal number from low to high, or false.
bool parseNumber(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  const char* end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, value);
  // The whole text must be used up, so "12x" fails, as do an empty text and a number too large for
  // 32 bits; value is read only after a successful conversion.
  return error == std::errc() && stop == end && stop != text && value >= low && value <= high;
}

struct Numeric {
  const char* name;
  std::int32_t low, high;
};

// The option's value (null: none left) into its field; an error message,
// or empty.
std::string parseValue(const char* name, const char* text, Options& options) {
  static constexpr Numeric kNumerics[] = {
      {"--calc", 1, 4}, {"--from", -32768, 32767}, {"--to", -32768, 32767}, {"--stride", 1, 65535}, {"--jobs", 1, 4096}};
  // Matched to kNumerics by index, so both must keep one order. The null stands for --calc, which
  // sets a flag instead: "--calc 1 --calc 3" selects both, while another option given twice keeps
  // its last value.
  std::int32_t* fields[] = {nullptr, &options.from, &options.to, &options.stride, &options.jobs};
  for (std::size_t i = 0; i < std::size(kNumerics); ++i) {
    if (std::strcmp(name, kNumerics[i].name) != 0) continue;
    if (text == nullptr) return std::string(name) + " wants a value";
    std::int32_t value;
    if (!parseNumber(text, kNumerics[i].low, kNumerics[i].high, value)) {
      return std::string(name) + " wants a whole number from " + std::to_string(kNumerics[i].low) + " to " +
             std::to_string(kNumerics[i].high) + ", not \"" + text + "\"";
    }
    if (fields[i]) {
      *fields[i] = value;
    } else {
      options.calculation[value] = true;
    }
    return {};
  }
  return std::string("unknown option \"") + name + "\"";
}

}  // namespace

std::string parseOptions(int argc, const char* const* argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      options.help = true;
      continue;
    }
    if (std::strncmp(argv[i], "--", 2) != 0) return std::string("unexpected argument \"") + argv[i] + "\"";
    std::string error = parseValue(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, options);
    if (!error.empty()) return error;
    // Steps over the value just used, so "-5" after --from is never taken for an argument of its
    // own.
    ++i;
  }
  if (options.from > options.to) return "--from is above --to: nothing to compute";
  bool any = false;
  for (bool named : options.calculation) any = any || named;
  if (!any) options.calculation[1] = options.calculation[2] = options.calculation[3] = options.calculation[4] = true;
  return {};
}

}  // namespace digest
