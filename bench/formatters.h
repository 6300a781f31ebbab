// formatReal through each extended type, each in a file of its own so that
// each is compiled as the program compiles its formatter for that type.
#pragma once

#include <cstdint>

#include "console/short_text.h"

console::ShortText formatSoft(double value, std::int32_t width, std::int32_t decimals);
#ifdef CALCOMB_BOTH_EXTENDED_TYPES
console::ShortText formatX87(double value, std::int32_t width, std::int32_t decimals);
#endif
