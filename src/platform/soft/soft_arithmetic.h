// The arithmetic of the software extended type: each operation gives the bits
// that the x87 unit gives under a control word (precision, rounding), and
// adds to *flags the exceptions the x87 would flag, in the status word's
// layout, whether masked or not. A masked exception's result is the x87's
// masked response.
#pragma once

#include <cstdint>

namespace platform::soft {

inline constexpr std::uint16_t kInvalid = 0x01;
inline constexpr std::uint16_t kDenormal = 0x02;
inline constexpr std::uint16_t kZeroDivide = 0x04;
inline constexpr std::uint16_t kOverflow = 0x08;
inline constexpr std::uint16_t kUnderflow = 0x10;
inline constexpr std::uint16_t kPrecision = 0x20;
inline constexpr std::uint16_t kAllExceptions = 0x3F;

struct Bits {
  std::uint64_t significand;
  std::uint16_t signExponent;
};

Bits add(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);
Bits subtract(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);
Bits multiply(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);
Bits divide(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);

// The store to a double (FSTP m64): rounded once, as the control word's
// rounding says, to 53 bits and the double's exponent range.
std::uint64_t toDouble(Bits a, std::uint16_t controlWord, std::uint16_t* flags);

// Toward zero whatever the rounding control (FISTP under chop); out of range
// or unordered: invalid, and the integer indefinite 0x80000000.
std::int32_t toInt32(Bits a, std::uint16_t* flags);

// -1, 0 or 1 as a is below, equal to or above b; 2 when unordered. A quiet
// NaN raises invalid only when signalOnQuiet (FCOMI against FUCOMI).
int compare(Bits a, Bits b, bool signalOnQuiet, std::uint16_t* flags);

// Whole numbers are exact: no rounding, no flags.
Bits fromInt32(std::int32_t value);
// Exact; subnormal doubles come out normalized. Infinities and NaNs are
// widened by their bits.
Bits fromDouble(std::uint64_t bits);

}  // namespace platform::soft
