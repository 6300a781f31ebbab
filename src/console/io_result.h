// The pending I/O result: 0 when no error is pending. Console operations set
// it and do nothing while it is non-zero; ioCheck reads and clears it.
#pragma once

#include <cstdint>

namespace console {

// One thread does all the I/O, so one variable serves.
inline std::uint16_t ioResult = 0;

inline constexpr std::uint16_t kBadNumber = 106;
inline constexpr std::uint16_t kNotOpenForInput = 104;   // open for output or appending
inline constexpr std::uint16_t kNotOpenForOutput = 105;  // open for input
inline constexpr std::uint16_t kStreamClosed = 103;
inline constexpr std::uint16_t kWriteFailed = 101;

}  // namespace console
