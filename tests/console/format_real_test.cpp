// Real-number text, digit for digit as the extended arithmetic gives it.
// Values are doubles written as hex floats where the decimal literal would
// not say exactly which double is meant.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "console/format_real.h"
#include "console/format_real_impl.h"
#include "platform/extended.h"

namespace {

using console::formatReal;
using console::kNoDecimals;
using console::kNoWidth;
using platform::Extended;

struct RealCase {
  double value;
  std::string text;
};

std::string blanks(std::size_t n) { return std::string(n, ' '); }

std::string defaultFormat(double value) {
  return std::string(formatReal(Extended::fromDouble(value), kNoWidth, kNoDecimals).view());
}
std::string fixedFormat(double value) {
  return std::string(formatReal(Extended::fromDouble(value), 8, 0).view());
}

TEST(FormatReal, DefaultFormat) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {1, " 1.000000000000000E+000"},
      {6, " 6.000000000000000E+000"},
      {20, " 2.000000000000000E+001"},
      {24, " 2.400000000000000E+001"},
      {120, " 1.200000000000000E+002"},
      {1024, " 1.024000000000000E+003"},
      {3628800, " 3.628800000000000E+006"},
      {-7, "-7.000000000000000E+000"},
      {0.1, " 1.000000000000000E-001"},
      {1e300, " 1.000000000000000E+300"},
      {0x1p63, " 9.223372036854776E+018"},
      {0x1p1023, " 8.988465674311580E+307"},
      {DBL_MAX, " 1.797693134862316E+308"},
      {0x1p-1074, " 4.940656458412465E-324"},
      {0.0, " 0.000000000000000E+000"},
      {-0.0, "-0.000000000000000E+000"},
      // 170!: the double nearest to it, and the one the step-by-step product gives.
      {0x1.4ab7864418639p+1019, " 7.257415615307999E+306"},
      {0x1.4ab786441863dp+1019, " 7.257415615308004E+306"},
      // Where the quotient chain, not the exact expansion, decides the digits.
      {-0x1.d8668bf96391dp+68, "-5.446407797881615E+020"},
      {1234567890123456.5, " 1.234567890123457E+015"},
      {34734290649697.375, " 3.473429064969737E+013"},
      // Just below a power of ten: a leading 0 digit and that power as exponent.
      {99999999999999.9, " 0.999999999999999E+014"},
      {999999999999999.875, " 1.000000000000000E+015"},
      {inf, blanks(19) + "+Inf"},
      {-inf, blanks(19) + "-Inf"},
      {std::nan(""), blanks(20) + "Nan"},
      {-std::nan(""), blanks(20) + "Nan"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(defaultFormat(c.value), c.text) << c.value;
}

TEST(FormatReal, FixedFormatWidth8NoDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {10, "      10"},
      {15, "      15"},
      {-15, "     -15"},
      {184756, "  184756"},
      {0, "       0"},
      {-0.0, "      -0"},
      {0.5, "       1"},
      {2.5, "       3"},
      {-2.5, "      -3"},
      {0.4, "       0"},
      {-0.4, "      -0"},
      {0.49999999999999994, "       0"},
      {1e-300, "       0"},
      {12345678.9, "12345679"},
      {0x1.00c258d9a0001p+37, "137846528820"},  // 137846528820.00003
      {0x1.b69b4ba630f35p+56, "123456789012345700"},
      {0x1p60, "1152921504606847000"},
      {1e16, "10000000000000000"},
      {1e20, "100000000000000000000"},
      {-0x1.d8668bf96391dp+68, "-544640779788161500000"},
      {1e35, "1" + std::string(35, '0')},
      {9.999999999999999e35, " 1.000000000000000E+036"},
      {1e36, " 1.000000000000000E+036"},
      {9999999999999992, "09999999999999990"},
      {999999999999999.125, "0999999999999999"},
      {inf, "    +Inf"},
      {-inf, "    -Inf"},
      {std::nan(""), "     Nan"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(fixedFormat(c.value), c.text) << c.value;
}

TEST(FormatReal, OtherWidthsAndDecimals) {
  struct Case {
    double value;
    std::int32_t width;
    std::int32_t decimals;
    std::string text;
  };
  const Case cases[] = {
      // A carry into the carry slot: one digit more than the precision.
      {9.9999991, 12, -1, " 1.00000E+001"},
      // Widths below 9 are raised to 9 (precision 2); negative widths keep 16.
      {123, 0, -1, " 1.2E+002"},
      {123, 5, -1, " 1.2E+002"},
      {123, -5, -1, " 1.230000000000000E+002"},
      {-123, 30, -1, "       -1.230000000000000E+002"},
      // Decimals: rounded half away from zero when the fraction holds the half.
      {3.14159, 10, 3, "     3.142"},
      {1.5, 0, 2, "1.50"},
      // 0.125 holds a half of the last place, but 0.005 is inexact in binary, and
      // the digits taken from 0.125 + 0.005 by multiplying by 10 come out as 12.
      {0.125, 0, 2, "0.12"},
      {0.375, 0, 1, "0.4"},
      {-0.001, 0, 2, "-0.00"},
      {0.001, 0, 3, "0.001"},
      {2.5, 0, 20, "2.5000000000000000"},  // decimals cut to 16
      {1e36, 0, 2, " 1.000000000000000E+036"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatReal(Extended::fromDouble(c.value), c.width, c.decimals).view(), c.text)
        << c.value << " width " << c.width << " decimals " << c.decimals;
  }
}

// The formatter's thresholds, read from the formatter itself: each is one
// extended subtraction of its epsilon, which is the extended value nearest
// to 10^-15, from 1, its tenth (the value nearest to 0.1) and 5. A changed
// constant, or a subtraction rounded otherwise, shows here.
TEST(FormatReal, ThresholdsAreTheExactExtendedValues) {
  using Constants = console::format_real_impl::Constants<Extended>;
  const Constants c;
  const Extended epsilon = Constants::epsilon();
  EXPECT_EQ(epsilon.significand(), 10384593717069655257u);  // * 2^-113
  EXPECT_EQ(epsilon.biasedExponent(), 16383 - 50);
  EXPECT_EQ(Constants::tenth().significand(), 14757395258967641293u);  // * 2^-67
  EXPECT_EQ(Constants::tenth().biasedExponent(), 16383 - 4);
  EXPECT_EQ(c.belowOne.significand(), 18446744073709533169u);  // * 2^-64
  EXPECT_EQ(c.belowOne.biasedExponent(), 16383 - 1);
  EXPECT_EQ(c.belowTenth.significand(), 14757395258967493719u);  // * 2^-67
  EXPECT_EQ(c.belowTenth.biasedExponent(), 16383 - 4);
  EXPECT_EQ(c.belowFive.significand(), 11529215046068467454u);  // * 2^-61
  EXPECT_EQ(c.belowFive.biasedExponent(), 16383 + 2);
}

// Every finite double gives the 23-character scientific layout.
TEST(FormatReal, DefaultFormatShapeAcrossExponents) {
  std::uint64_t state = 0x9E3779B97F4A7C15;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double value;
    std::memcpy(&value, &state, sizeof value);
    if (!std::isfinite(value)) continue;
    std::string text = defaultFormat(value);
    ASSERT_EQ(text.size(), 23u) << value;
    EXPECT_EQ(text[0], std::signbit(value) ? '-' : ' ');
    EXPECT_EQ(text[2], '.');
    EXPECT_EQ(text[18], 'E');
    int exponent = std::stoi(text.substr(19));
    double printed = std::strtod((text.substr(1, 17) + "e" + std::to_string(exponent)).c_str(), nullptr);
    EXPECT_NEAR(printed / std::fabs(value), 1.0, 1e-14) << text << " for " << value;
  }
}

}  // namespace
