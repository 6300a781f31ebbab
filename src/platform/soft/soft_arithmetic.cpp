// Operations on 80-bit extended values in integers. Values are unpacked into
// sign, exponent and a 128-bit significand, computed exactly or with a sticky
// bit standing for everything below the window, and rounded once, as the x87
// rounds: to the precision and by the rounding the control word names, with
// gradual underflow, and with the masked responses to its exceptions.
#include "platform/soft/soft_arithmetic.h"

#include <bit>
#include <climits>

#include "platform/soft/soft_bits.h"

namespace platform::soft {

namespace {

constexpr Bits kIndefinite{0xC000000000000000, 0xFFFF};  // the default NaN

enum class Kind { zero, finite, infinity, quietNaN, signallingNaN, unsupported };

// A finite value is significand * 2^(exponent - kBias - 63), significand
// normalized (bit 63 set); denormals get an exponent below 1.
struct Unpacked {
  Kind kind;
  bool sign;
  int exponent;
  std::uint64_t significand;
  bool denormal = false;  // stored denormal: an operand the x87 flags
};

// The denormal-operand flag of an operation whose operands are no NaNs and
// no unsupported encodings: the x87 looks at the operands only after those.
std::uint16_t denormalFlag(const Unpacked& a, const Unpacked& b) {
  return a.denormal || b.denormal ? kDenormal : 0;
}

Unpacked unpack(Bits bits) {
  bool sign = signOf(bits);
  int exponent = exponentOf(bits);
  std::uint64_t significand = bits.significand;
  bool integerBit = (significand & kIntegerBit) != 0;
  if (exponent == kMaxExponent) {
    // Without the integer bit, pseudo-infinities and pseudo-NaNs: no values.
    if (!integerBit) return {Kind::unsupported, sign, exponent, significand};
    if ((significand << 1) == 0) return {Kind::infinity, sign, exponent, significand};
    return {(significand & kQuietBit) ? Kind::quietNaN : Kind::signallingNaN, sign, exponent, significand};
  }
  if (exponent == 0) {
    if (significand == 0) return {Kind::zero, sign, 0, 0};
    // Denormals and pseudo-denormals both scale as exponent 1.
    int shift = std::countl_zero(significand);
    return {Kind::finite, sign, 1 - shift, significand << shift, true};
  }
  if (!integerBit) return {Kind::unsupported, sign, exponent, significand};  // unnormal
  return {Kind::finite, sign, exponent, significand};
}

Bits infinity(bool sign) { return pack(sign, kMaxExponent, kIntegerBit); }
Bits zero(bool sign) { return pack(sign, 0, 0); }

int roundingControl(std::uint16_t controlWord) { return (controlWord >> 10) & 3; }
constexpr int kToNearest = 0;
constexpr int kDown = 1;
constexpr int kUp = 2;
constexpr int kTowardZero = 3;

int precisionBits(std::uint16_t controlWord) {
  switch ((controlWord >> 8) & 3) {
    case 0: return 24;
    case 2: return 53;
    default: return 64;  // 3; the reserved 1 is refused when the word is loaded
  }
}

// A format to round into: its precision, its exponent bias and the exponent
// field of its infinities.
struct Format {
  int precision;
  int bias;
  int maxExponent;
};

struct Rounded {
  std::uint64_t kept;  // the significand as a precision-bit integer, denormals fewer
  int exponent;        // biased; 0 for a denormal or zero
  bool overflow;
};

// A significand cut at a bit: what is kept above it, the first bit below
// (the round bit) and whether any other bit below is set (sticky).
struct Cut {
  std::uint64_t kept;
  bool roundBit;
  bool sticky;
};

Cut cutAt(u128 significand, int shift) {
  if (shift > 128) return {0, false, true};  // the significand is not zero
  if (shift == 128) return {0, (significand >> 127) != 0, (significand << 1) != 0};
  return {static_cast<std::uint64_t>(significand >> shift), ((significand >> (shift - 1)) & 1) != 0,
          (significand & ((u128{1} << (shift - 1)) - 1)) != 0};
}

bool roundsUp(const Cut& cut, bool sign, int rounding) {
  bool inexact = cut.roundBit || cut.sticky;
  switch (rounding) {
    case kToNearest: return cut.roundBit && (cut.sticky || (cut.kept & 1));
    case kDown: return sign && inexact;
    case kUp: return !sign && inexact;
    case kTowardZero:
    default: return false;
  }
}

// Whether a result below the normal range (exponent < 1) is tiny in the
// x87's sense: still below it once rounded to the precision with an
// unbounded exponent. Only a value in the binade just below can round up
// into the range.
bool isTiny(bool sign, int exponent, u128 significand, int precision, int rounding) {
  if (exponent < 0) return true;
  Cut cut = cutAt(significand, 128 - precision);
  bool allOnes = cut.kept == (precision == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << precision) - 1);
  return !(allOnes && roundsUp(cut, sign, rounding));
}

// Rounds significand * 2^(exponent - format.bias - 127) (bit 127 of the
// significand set) to the format, with gradual underflow below exponent 1.
// Underflow is flagged for a tiny result that is also inexact, as the x87
// flags it with underflow masked.
Rounded round(bool sign, int exponent, u128 significand, Format format, int rounding,
              std::uint16_t* flags) {
  int shift = 128 - format.precision;
  const bool belowNormal = exponent < 1;
  const bool tiny = belowNormal && isTiny(sign, exponent, significand, format.precision, rounding);
  if (belowNormal) {
    shift += 1 - exponent;
    exponent = 1;
  }
  Cut cut = cutAt(significand, shift);
  std::uint64_t kept = cut.kept;
  if (roundsUp(cut, sign, rounding)) {
    ++kept;
    if (format.precision < 64 && kept == (std::uint64_t{1} << format.precision)) {
      kept >>= 1;
      ++exponent;
    } else if (format.precision == 64 && kept == 0) {  // carried out of 64 bits
      kept = kIntegerBit;
      ++exponent;
    }
  }
  if (cut.roundBit || cut.sticky) {
    *flags |= kPrecision;
    if (tiny) *flags |= kUnderflow;
  }
  std::uint64_t leading = std::uint64_t{1} << (format.precision - 1);
  if ((kept & leading) == 0) exponent = 0;  // still denormal, or zero
  if (exponent >= format.maxExponent) {
    *flags |= kOverflow | kPrecision;
    return {0, exponent, true};
  }
  return {kept, exponent, false};
}

// The result of an overflow as the rounding says: infinity, or the largest
// finite value when rounding goes toward zero on this side.
bool overflowsToInfinity(bool sign, int rounding) {
  switch (rounding) {
    case kToNearest: return true;
    case kDown: return sign;
    case kUp: return !sign;
    default: return false;
  }
}

Bits roundToExtended(bool sign, int exponent, u128 significand, std::uint16_t controlWord,
                     std::uint16_t* flags) {
  int precision = precisionBits(controlWord);
  Format format{precision, kBias, kMaxExponent};
  int rounding = roundingControl(controlWord);
  Rounded r = round(sign, exponent, significand, format, rounding, flags);
  if (r.overflow) {
    if (overflowsToInfinity(sign, rounding)) return infinity(sign);
    std::uint64_t largest = ~std::uint64_t{0} << (64 - precision);
    return pack(sign, kMaxExponent - 1, largest);
  }
  return pack(sign, r.exponent, r.kept << (64 - precision));
}

// Normalizes a non-zero 128-bit significand to bit 127; the exponent follows.
void normalize(int& exponent, u128& significand) {
  std::uint64_t high = static_cast<std::uint64_t>(significand >> 64);
  int shift = high != 0 ? std::countl_zero(high)
                        : 64 + std::countl_zero(static_cast<std::uint64_t>(significand));
  significand <<= shift;
  exponent -= shift;
}

Bits quiet(const Unpacked& nan) { return pack(nan.sign, kMaxExponent, nan.significand | kQuietBit); }

// The x87 rules for an operation with a NaN or an unsupported operand:
// invalid for a signalling NaN or an unsupported encoding; of a quiet and a
// signalling NaN the quiet one, of two of a kind the one with the larger
// significand, of one NaN that one, quieted; the default NaN when no operand
// is a NaN.
bool specialOperands(const Unpacked& a, const Unpacked& b, Bits* result, std::uint16_t* flags) {
  if (a.kind == Kind::unsupported || b.kind == Kind::unsupported) {
    *flags |= kInvalid;
    *result = kIndefinite;
    return true;
  }
  bool aNaN = a.kind == Kind::quietNaN || a.kind == Kind::signallingNaN;
  bool bNaN = b.kind == Kind::quietNaN || b.kind == Kind::signallingNaN;
  if (!aNaN && !bNaN) return false;
  if (a.kind == Kind::signallingNaN || b.kind == Kind::signallingNaN) *flags |= kInvalid;
  if (aNaN && bNaN) {
    if (a.kind != b.kind) {
      *result = quiet(a.kind == Kind::quietNaN ? a : b);
    } else if (a.significand != b.significand) {
      *result = quiet(a.significand > b.significand ? a : b);
    } else {
      *result = quiet(a.sign ? b : a);  // equal significands: the positive one
    }
  } else {
    *result = quiet(aNaN ? a : b);
  }
  return true;
}

// Both operands of an operation, unpacked; decided when a NaN or an
// unsupported encoding among them gives the result already.
struct Operands {
  Unpacked x;
  Unpacked y;
  bool decided;
  Bits result;
};

Operands unpackOperands(Bits a, Bits b, std::uint16_t* flags) {
  Operands operands{unpack(a), unpack(b), false, {}};
  operands.decided = specialOperands(operands.x, operands.y, &operands.result, flags);
  return operands;
}

Bits invalid(std::uint16_t* flags) {
  *flags |= kInvalid;
  return kIndefinite;
}

// a + b, the operands' signs as they stand.
Bits addSigned(Unpacked a, Unpacked b, std::uint16_t controlWord, std::uint16_t* flags) {
  int rounding = roundingControl(controlWord);
  if (a.kind == Kind::infinity || b.kind == Kind::infinity) {
    if (a.kind == Kind::infinity && b.kind == Kind::infinity && a.sign != b.sign) return invalid(flags);
    return infinity(a.kind == Kind::infinity ? a.sign : b.sign);
  }
  if (a.kind == Kind::zero && b.kind == Kind::zero) {
    return zero(a.sign == b.sign ? a.sign : rounding == kDown);
  }
  // The larger magnitude first; a zero is the smallest.
  bool swap = a.kind == Kind::zero ||
              (b.kind != Kind::zero &&
               (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)));
  if (swap) {
    Unpacked t = a;
    a = b;
    b = t;
  }
  // Significands sit at bits 126 down to 63, leaving room for a carry; what
  // the alignment shifts out of the window leaves a sticky bit.
  u128 large = u128{a.significand} << 63;
  u128 small = 0;
  if (b.kind != Kind::zero) {
    int distance = a.exponent - b.exponent;
    u128 shifted = u128{b.significand} << 63;
    if (distance == 0) {
      small = shifted;
    } else if (distance < 127) {
      small = shifted >> distance;
      if ((shifted & ((u128{1} << distance) - 1)) != 0) small |= 1;
    } else {
      small = 1;
    }
  }
  u128 sum = a.sign == b.sign || b.kind == Kind::zero ? large + small : large - small;
  if (sum == 0) return zero(rounding == kDown);  // exact cancellation
  int exponent = a.exponent + 1;
  normalize(exponent, sum);
  return roundToExtended(a.sign, exponent, sum, controlWord, flags);
}

Bits divideByFivePowerOfTwo(const Unpacked& a, const Unpacked& b, bool sign, std::uint16_t controlWord,
                            std::uint16_t* flags) {
  // b's significand is 5 * 2^61 (b is ten times a power of two), so the
  // quotient is a.significand / 5 scaled: a 64-bit division by a constant,
  // and the remainder's fifths, whose binary expansion never ends. Every
  // division by ten comes here: checked against the x87 by
  // ExtendedDifferential.ArithmeticMatchesTheX87 (a sixth of its products
  // and quotients are by ten), and against both fast tenths by the fast
  // layer's check DivideByTen (tests/platform/fast_layer_checks.h).
  std::uint64_t whole = a.significand / 5;
  std::uint64_t remainder = a.significand % 5;
  u128 quotient = (u128{whole} << 64) | (remainder * 0x3333333333333333);
  int exponent = a.exponent - b.exponent + kBias + 2;
  normalize(exponent, quotient);
  if (remainder != 0) quotient |= 1;
  return roundToExtended(sign, exponent, quotient, controlWord, flags);
}

using WideDivision = std::uint64_t (*)(u128 numerator, std::uint64_t divisor, std::uint64_t* remainder);

template <WideDivision divideWide>
Bits divideWith(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
  Operands operands = unpackOperands(a, b, flags);
  if (operands.decided) return operands.result;
  const Unpacked& x = operands.x;
  const Unpacked& y = operands.y;
  bool sign = x.sign != y.sign;
  if (y.kind == Kind::zero && x.kind != Kind::infinity) {  // zero-divide comes before the operands' kind
    if (x.kind == Kind::zero) return invalid(flags);
    *flags |= kZeroDivide;
    return infinity(sign);
  }
  *flags |= denormalFlag(x, y);
  if (x.kind == Kind::infinity) {
    if (y.kind == Kind::infinity) return invalid(flags);
    return infinity(sign);
  }
  if (y.kind == Kind::infinity) return zero(sign);
  if (x.kind == Kind::zero) return zero(sign);
  if (y.significand == 0xA000000000000000) return divideByFivePowerOfTwo(x, y, sign, controlWord, flags);

  // One long-division step gives the 64-bit quotient; its remainder gives
  // the next bit (twice the remainder against the divisor) and whether
  // anything follows, which is all any rounding needs.
  bool atLeastOne = x.significand >= y.significand;
  u128 numerator = u128{x.significand} << (atLeastOne ? 63 : 64);
  std::uint64_t remainder;
  std::uint64_t high = divideWide(numerator, y.significand, &remainder);
  bool nextBit = remainder >= y.significand - remainder;
  bool sticky = nextBit ? remainder != y.significand - remainder : remainder != 0;
  u128 quotient = (u128{high} << 64) | (u128{nextBit} << 63) | (sticky ? 1 : 0);
  int exponent = x.exponent - y.exponent + kBias - (atLeastOne ? 0 : 1);
  return roundToExtended(sign, exponent, quotient, controlWord, flags);
}

}  // namespace

Bits add(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
  Operands operands = unpackOperands(a, b, flags);
  if (operands.decided) return operands.result;
  *flags |= denormalFlag(operands.x, operands.y);
  return addSigned(operands.x, operands.y, controlWord, flags);
}

// b's sign turns only once a NaN among the operands is ruled out: a NaN
// result keeps the sign it had.
Bits subtract(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
  Operands operands = unpackOperands(a, b, flags);
  if (operands.decided) return operands.result;
  *flags |= denormalFlag(operands.x, operands.y);
  operands.y.sign = !operands.y.sign;
  return addSigned(operands.x, operands.y, controlWord, flags);
}

Bits multiply(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
  Operands operands = unpackOperands(a, b, flags);
  if (operands.decided) return operands.result;
  const Unpacked& x = operands.x;
  const Unpacked& y = operands.y;
  *flags |= denormalFlag(x, y);
  bool sign = x.sign != y.sign;
  if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
    if (x.kind == Kind::zero || y.kind == Kind::zero) return invalid(flags);
    return infinity(sign);
  }
  if (x.kind == Kind::zero || y.kind == Kind::zero) return zero(sign);
  u128 product = u128{x.significand} * y.significand;
  int exponent = x.exponent + y.exponent - kBias + 1;
  normalize(exponent, product);
  return roundToExtended(sign, exponent, product, controlWord, flags);
}

Bits divide(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
  return divideWith<divideWide>(a, b, controlWord, flags);
}

Bits dividePortably(Bits a, Bits b, std::uint16_t controlWord, std::uint16_t* flags) {
  return divideWith<divideWidePortable>(a, b, controlWord, flags);
}

std::uint64_t toDouble(Bits a, std::uint16_t controlWord, std::uint16_t* flags) {
  constexpr std::uint64_t kDoubleInfinity = 0x7FF0000000000000;
  constexpr std::uint64_t kDoubleLargest = 0x7FEFFFFFFFFFFFFF;
  constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
  Unpacked x = unpack(a);
  std::uint64_t sign = x.sign ? std::uint64_t{1} << 63 : 0;
  switch (x.kind) {
    case Kind::unsupported:
      *flags |= kInvalid;
      return 0xFFF8000000000000;  // the default NaN
    case Kind::signallingNaN:
      *flags |= kInvalid;
      [[fallthrough]];
    case Kind::quietNaN:
      return sign | kDoubleInfinity | ((x.significand | kQuietBit) >> 11 & kDoubleFraction);
    case Kind::infinity: return sign | kDoubleInfinity;
    case Kind::zero: return sign;
    case Kind::finite: break;
  }
  int rounding = roundingControl(controlWord);
  Format format{53, 1023, 0x7FF};
  Rounded r = round(x.sign, x.exponent - kBias + 1023, u128{x.significand} << 64, format, rounding, flags);
  if (r.overflow) return sign | (overflowsToInfinity(x.sign, rounding) ? kDoubleInfinity : kDoubleLargest);
  return sign | (std::uint64_t(r.exponent) << 52) | (r.kept & kDoubleFraction);
}

std::int32_t toInt32(Bits a, std::uint16_t* flags) {
  constexpr std::int32_t kIndefiniteInteger = INT32_MIN;
  Unpacked x = unpack(a);
  if (x.kind == Kind::zero) return 0;
  if (x.kind != Kind::finite) {
    *flags |= kInvalid;
    return kIndefiniteInteger;
  }
  int power = x.exponent - kBias;  // of the leading bit
  if (power < 0) {
    *flags |= kPrecision;
    return 0;
  }
  // Out of range is invalid alone, whatever the fraction.
  std::uint64_t magnitude = power > 31 ? ~std::uint64_t{0} : x.significand >> (63 - power);
  if (magnitude > (x.sign ? 0x80000000u : 0x7FFFFFFFu)) {
    *flags |= kInvalid;
    return kIndefiniteInteger;
  }
  if ((x.significand << 1 << power) != 0) *flags |= kPrecision;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  return static_cast<std::int32_t>(x.sign ? 0u - bits : bits);
}

int compare(Bits a, Bits b, bool signalOnQuiet, std::uint16_t* flags) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.kind == Kind::unsupported || y.kind == Kind::unsupported || x.kind == Kind::signallingNaN ||
      y.kind == Kind::signallingNaN) {
    *flags |= kInvalid;
    return 2;
  }
  if (x.kind == Kind::quietNaN || y.kind == Kind::quietNaN) {
    if (signalOnQuiet) *flags |= kInvalid;
    return 2;
  }
  *flags |= denormalFlag(x, y);
  if (x.kind == Kind::zero && y.kind == Kind::zero) return 0;
  if (x.kind == Kind::zero) return y.sign ? 1 : -1;
  if (y.kind == Kind::zero) return x.sign ? -1 : 1;
  if (x.sign != y.sign) return x.sign ? -1 : 1;
  // Same sign: order the magnitudes, infinity above every finite value.
  int order;
  if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
    order = x.kind == y.kind ? 0 : x.kind == Kind::infinity ? 1 : -1;
  } else if (x.exponent != y.exponent) {
    order = x.exponent > y.exponent ? 1 : -1;
  } else {
    order = x.significand == y.significand ? 0 : x.significand > y.significand ? 1 : -1;
  }
  return x.sign ? -order : order;
}

}  // namespace platform::soft
