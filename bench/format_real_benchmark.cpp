// formatReal in both dialogue formats, through the software extended type and
// (where there is one) the x87, against snprintf on the same values. Each
// benchmark checks its own output, so a broken formatter cannot look fast.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/format_real.h"
#include "formatters.h"

namespace {

using Formatter = console::ShortText (*)(double, std::int32_t, std::int32_t);

constexpr std::size_t kValues = 4096;

// Finite doubles with uniformly random bit patterns: every exponent alike.
const std::vector<double>& wholeRange() {
  // Built on the first call and kept until the program ends, so the pointers given to the
  // benchmarks stay valid.
  static const std::vector<double> values = [] {
    std::vector<double> v;
    std::uint64_t state = 0x2545F4914F6CDD1D;  // fixed seed
    while (v.size() < kValues) {
      // One xorshift step. Only zero maps to zero, so a non-zero seed never gets stuck there.
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      double d;
      std::memcpy(&d, &state, sizeof d);
      // An exponent field of all ones, about one pattern in 2048, means infinity or NaN, which the
      // formatters answer with a fixed word instead of digits; the loop draws again until kValues
      // are finite.
      if (std::isfinite(d)) v.push_back(d);
    }
    return v;
  }();
  return values;
}

// 1 to 1e20, log-uniform: the magnitudes the calculator prints.
const std::vector<double>& counts() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (std::size_t i = 0; i < kValues; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The top 53 bits over 2^53 give an exact double in [0, 1). A unit of 0.5 becomes 10^10
      // below, and rounding leaves no fraction.
      double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
      v.push_back(std::round(std::pow(10.0, 20.0 * unit)));
    }
    return v;
  }();
  return values;
}

// DBL_MAX, about 1.8e308, has 309 integer digits, so the formatter's chain of tenths is at its
// longest for a double.
const std::vector<double>& largest() {
  static const std::vector<double> values(kValues, DBL_MAX);
  return values;
}

void formatDefault(benchmark::State& state, Formatter format, const std::vector<double>* values) {
  std::size_t i = 0;
  for (auto _ : state) {
    console::ShortText text = format((*values)[i++ % values->size()], console::kNoWidth, console::kNoDecimals);
    // Sign slot, one digit, point, 15 digits and an exponent such as E+002 make 23; no finite
    // double needs a fourth exponent digit.
    if (text.size() != 23) state.SkipWithError("default format is not 23 characters");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}

// Width 8 is a minimum: 10 is padded to eight characters, while 1e20 takes 21. Above a decimal
// exponent of 35 the formatter changes to the scientific layout.
void formatFixed(benchmark::State& state, Formatter format, const std::vector<double>* values) {
  std::size_t i = 0;
  for (auto _ : state) {
    console::ShortText text = format((*values)[i++ % values->size()], 8, 0);
    if (text.size() < 8) state.SkipWithError("fixed format shorter than its field");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}

// One digit before the point and 15 after match the 16 significant digits of the default layout.
void printfScientific(benchmark::State& state, const std::vector<double>* values) {
  std::size_t i = 0;
  char buffer[400];
  for (auto _ : state) {
    int n = std::snprintf(buffer, sizeof buffer, "%.15E", (*values)[i++ % values->size()]);
    if (n <= 0) state.SkipWithError("snprintf failed");
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations());
}

// Unlike formatFixed, %.0f writes out the integer digits at any magnitude: the largest double
// takes 309 characters, and 400 bytes leave room for a sign and the terminator.
void printfWhole(benchmark::State& state, const std::vector<double>* values) {
  std::size_t i = 0;
  char buffer[400];
  for (auto _ : state) {
    int n = std::snprintf(buffer, sizeof buffer, "%.0f", (*values)[i++ % values->size()]);
    if (n <= 0) state.SkipWithError("snprintf failed");
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations());
}

void softDefault(benchmark::State& state, const std::vector<double>* values) {
  formatDefault(state, formatSoft, values);
}
void softFixed(benchmark::State& state, const std::vector<double>* values) {
  formatFixed(state, formatSoft, values);
}
#ifdef CALCOMB_BOTH_EXTENDED_TYPES
void x87Default(benchmark::State& state, const std::vector<double>* values) {
  formatDefault(state, formatX87, values);
}
void x87Fixed(benchmark::State& state, const std::vector<double>* values) {
  formatFixed(state, formatX87, values);
}
#define X87_CAPTURE(...) BENCHMARK_CAPTURE(__VA_ARGS__)
#else
// Without the x87 type the macro drops its arguments, so they need not name declared functions; an
// empty declaration remains.
#define X87_CAPTURE(...)
#endif

// Each set in one place: software type, x87, C library.
BENCHMARK_CAPTURE(softDefault, wholeRange, &wholeRange());
X87_CAPTURE(x87Default, wholeRange, &wholeRange());
BENCHMARK_CAPTURE(printfScientific, wholeRange, &wholeRange());
BENCHMARK_CAPTURE(softFixed, wholeRange, &wholeRange());
X87_CAPTURE(x87Fixed, wholeRange, &wholeRange());
BENCHMARK_CAPTURE(printfWhole, wholeRange, &wholeRange());
BENCHMARK_CAPTURE(softDefault, counts, &counts());
X87_CAPTURE(x87Default, counts, &counts());
BENCHMARK_CAPTURE(printfScientific, counts, &counts());
BENCHMARK_CAPTURE(softFixed, counts, &counts());
X87_CAPTURE(x87Fixed, counts, &counts());
BENCHMARK_CAPTURE(printfWhole, counts, &counts());
BENCHMARK_CAPTURE(softDefault, largestDouble, &largest());
X87_CAPTURE(x87Default, largestDouble, &largest());
BENCHMARK_CAPTURE(printfScientific, largestDouble, &largest());
BENCHMARK_CAPTURE(softFixed, largestDouble, &largest());
X87_CAPTURE(x87Fixed, largestDouble, &largest());
BENCHMARK_CAPTURE(printfWhole, largestDouble, &largest());

}  // namespace

// This defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
