// The field arguments of real-number formatting that mean "not given".
#pragma once

#include <cstdint>

namespace console {

// No width: the maximum length, 23.
inline constexpr std::int32_t kNoWidth = -32767;
// No decimals: the scientific layout.
inline constexpr std::int32_t kNoDecimals = -1;

}  // namespace console
