// Real numbers to text, digit by digit in extended arithmetic.
#pragma once

#include <cstdint>

#include "console/real_field.h"
#include "console/short_text.h"
#include "console/text_stream.h"
#include "platform/extended.h"

namespace console {

// value in a field of width (kNoWidth: 23) with decimals digits after the
// point, or, with decimals negative, in the scientific layout with as many
// significant digits as the width allows (16 at most).
//   formatReal(120, kNoWidth, kNoDecimals) == " 1.200000000000000E+002"
//   formatReal(10, 8, 0)                   == "      10"
ShortText formatReal(platform::Extended value, std::int32_t width, std::int32_t decimals);

// Appends formatReal(value, width, decimals) through writeText. The value is
// a double widened exactly, the only kind of real the system writes.
void writeReal(TextStream& stream, platform::Extended value, std::int32_t width, std::int32_t decimals);

}  // namespace console
