// The exact routines of the software extended type: each operation gives the
// bits that the x87 unit gives under a control word (precision, rounding),
// and adds to *flags the exceptions the x87 would flag, in the status word's
// layout, whether masked or not. A masked exception's result is the x87's
// masked response.
#pragma once

#include <cstdint>

#include "platform/soft/soft_bits.h"

namespace platform::soft {

Bits add(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);
Bits subtract(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);
Bits multiply(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);
Bits divide(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);

// divide, with its wide division always made by divideWidePortable, as on
// processors without a 128-by-64 division instruction; the tests run it on
// every build.
Bits dividePortably(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags);

// The store to a double (FSTP m64): rounded once, as the control word's
// rounding says, to 53 bits and the double's exponent range.
std::uint64_t toDouble(Bits a, std::uint16_t controlWord, std::uint16_t* flags);

// Toward zero whatever the rounding control (FISTTP); out of range or
// unordered: invalid, and the integer indefinite 0x80000000.
std::int32_t toInt32(Bits a, std::uint16_t* flags);

// -1, 0 or 1 as a is below, equal to or above b; 2 when unordered. A quiet
// NaN raises invalid only when signalOnQuiet (FCOMI against FUCOMI).
int compare(Bits a, Bits b, bool signalOnQuiet, std::uint16_t* flags);

}  // namespace platform::soft
