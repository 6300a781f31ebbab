// The four calculations' arithmetic and their result line, shared by the
// dialogue (menu_loop.cpp) and the domain digest (digest/), so that the
// digest computes and writes with the very code the dialogue runs. Every
// piece is forced inline: in the dialogue each becomes part of the menu's
// routine, so that a step that traps lies in the outermost frame and no
// report has a back-trace line. Only quietSteps is a routine of its own,
// since nothing in it raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/format_real.h"
#include "console/text_stream.h"
#include "platform/extended.h"
#include "platform/product_run.h"

#define CALCOMB_IN_MENU_FRAME [[gnu::always_inline]] inline

namespace dialogue {

// A number read keeps its low 16 bits: 65537 is 1, 40000 is -25536.
CALCOMB_IN_MENU_FRAME std::int16_t low16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}

// The calculations by their menu numbers.
enum class Calculation : std::int16_t {
  arrangements = 1,
  arrangementsWithRepetition = 2,
  permutations = 3,
  combinations = 4,
};

// What a calculation computes: the three results. The loop counter is a
// variable of its own beside them, as the dialogue keeps it.
struct Workings {
  double product;
  double factorial;
  double quotient;
};

// One of a calculation's products, value := factor * value at each pass of
// its loop, the factor N - counter or K - counter (falling by 1), or N (by 0).
struct Product {
  double& value;
  std::int32_t top;   // the factor at counter 0
  std::int32_t fall;  // what the factor falls by as counter rises by 1

  CALCOMB_IN_MENU_FRAME std::int32_t factorAt(std::int32_t count) const { return top - fall * count; }

  // The product rounded to 64 bits, then stored as a double. A store that
  // overflows traps right here, at this step, under the run's control word.
  CALCOMB_IN_MENU_FRAME void step(std::int32_t count) {
    value = platform::Extended::productToDouble(factorAt(count), value);
  }
};

CALCOMB_IN_MENU_FRAME Product falling(double& value, std::int32_t top) { return {value, top, 1}; }
CALCOMB_IN_MENU_FRAME Product steady(double& value, std::int32_t factor) { return {value, factor, 0}; }

// Up to `passes` passes from counter `from` on, each product's step in
// turn, as far as the type's quiet runs take every step: how many passes,
// the products' values after them. A routine of its own, since nothing in
// it raises: the menu's routine is entered once, and a routine called again
// is the one that runs as fast as the type lets it (bench/README.md, "The
// shapes that the module's speed asks for").
template <typename... Products>
[[gnu::noinline]] std::int32_t quietSteps(std::int32_t from, std::int32_t passes, Products... products) {
  platform::ProductRun runs[] = {{products.factorAt(from), products.fall, products.value}...};
  const std::int32_t taken = platform::Extended::productsQuietly(runs, passes);
  std::size_t i = 0;
  ((products.value = runs[i++].value), ...);
  return taken;
}

// A calculation's counted loop: for counter from first to last, as 16-bit
// values (none when first > last), each product's step in turn. The steps
// that raise nothing are taken by quietSteps, any other here, in the
// caller's frame. Each step's factor comes from counter, as in the
// formulas, and counter is brought up to the passes that quietSteps made,
// so that it stops at last.
template <typename... Products>
CALCOMB_IN_MENU_FRAME void multiplyForCounter(std::int16_t& counter, std::int16_t first, std::int16_t last,
                                              Products... products) {
  if (first > last) return;
  counter = first;
  for (;;) {
    const std::int32_t left = last - counter + 1;
    const std::int32_t taken = quietSteps(counter, left, products...);
    if (taken == left) {
      counter = last;
      return;
    }
    counter = static_cast<std::int16_t>(counter + taken);
    (products.step(counter), ...);
    if (counter == last) return;
    ++counter;
  }
}

// The dialogue's counted loop, multiplyForCounter, as the calculations
// below take it: a step that overflows traps where it stands. The digest
// passes a loop of its own over the same steps (digest/domain.cpp).
struct CountedLoop {
  template <typename... Products>
  CALCOMB_IN_MENU_FRAME void operator()(std::int16_t& counter, std::int16_t first, std::int16_t last,
                                        Products... products) const {
    multiplyForCounter(counter, first, last, products...);
  }
};

// The four calculations. Counted loops take their bound once, as a 16-bit
// value: K - 1 for K = -32768 is 32767, 32768 passes.

// N * (N - 1) * ... * (N - K + 1): for counter from 0 to K - 1,
// product := (N - counter) * product.
template <typename Loop = CountedLoop>
CALCOMB_IN_MENU_FRAME void computeArrangements(Workings& w, std::int16_t& counter, std::int16_t n, std::int16_t k, Loop loop = {}) {
  w.product = 1;
  loop(counter, 0, low16(k - 1), falling(w.product, n));
}

// N to the power K: for counter from 1 to K, product := N * product.
template <typename Loop = CountedLoop>
CALCOMB_IN_MENU_FRAME void computeArrangementsWithRepetition(Workings& w, std::int16_t& counter, std::int16_t n, std::int16_t k,
                                                             Loop loop = {}) {
  w.product = 1;
  loop(counter, 1, k, steady(w.product, n));
}

// N!, 1 for N of 0 or 1, else for counter from 0 to N - 1,
// factorial := (N - counter) * factorial.
template <typename Loop = CountedLoop>
CALCOMB_IN_MENU_FRAME void computePermutations(Workings& w, std::int16_t& counter, std::int16_t n, Loop loop = {}) {
  w.factorial = 1;
  if (n != 0 && n != 1) loop(counter, 0, low16(n - 1), falling(w.factorial, n));
}

// N * (N - 1) * ... * (N - K + 1) / K!: for counter from 0 to K - 1,
// product := (N - counter) * product, then factorial := (K - counter) *
// factorial; then their quotient, divided in extended and stored.
CALCOMB_IN_MENU_FRAME void quotientOfProducts(Workings& w) {
  w.quotient = (platform::Extended::fromDouble(w.product) / platform::Extended::fromDouble(w.factorial)).toDouble();
}
template <typename Loop = CountedLoop>
CALCOMB_IN_MENU_FRAME void computeCombinations(Workings& w, std::int16_t& counter, std::int16_t n, std::int16_t k, Loop loop = {}) {
  w.product = 1;
  w.factorial = 1;
  loop(counter, 0, low16(k - 1), falling(w.product, n), falling(w.factorial, k));
  quotientOfProducts(w);
}

// The result line's writing as the dialogue does it: each call followed by
// ioCheck (given by the caller, so that the check lies in its frame), the
// result through writeReal.
template <typename Check>
struct ResultCalls {
  Check check;
  CALCOMB_IN_MENU_FRAME void writeReal(console::TextStream& out, double value, std::int32_t width,
                                       std::int32_t decimals) const {
    console::writeReal(out, platform::Extended::fromDouble(value), width, decimals);
  }
};

// The text that a calculation's result line begins with.
CALCOMB_IN_MENU_FRAME const char* resultOpening(Calculation calculation) {
  switch (calculation) {
    case Calculation::arrangements: return "le disposizioni di ";
    case Calculation::arrangementsWithRepetition: return "le disposizioni con ripetizione di ";
    case Calculation::permutations: return "le permutazioni di ";
    case Calculation::combinations: break;
  }
  return "Le combinazioni di ";
}

// The result that a calculation's line gives.
CALCOMB_IN_MENU_FRAME double resultOf(Calculation calculation, const Workings& w) {
  if (calculation == Calculation::combinations) return w.quotient;
  return calculation == Calculation::permutations ? w.factorial : w.product;
}

// The result line's pieces up to its line end: "<opening>N elementi [di
// classe K] sono: <result>", each written to out and followed by
// calls.check(), the result through calls.writeReal: combinations' as a
// whole number in a field of 8, the others' in the scientific layout.
template <typename Calls>
CALCOMB_IN_MENU_FRAME void writeResultPieces(console::TextStream& out, Calculation calculation, std::int16_t n,
                                             std::int16_t k, double result, const Calls& calls) {
  console::writeText(out, resultOpening(calculation));
  calls.check();
  console::writeInteger(out, n);
  calls.check();
  if (calculation != Calculation::permutations) {
    console::writeText(out, " elementi di classe ");
    calls.check();
    console::writeInteger(out, k);
    calls.check();
    console::writeText(out, " sono: ");
  } else {
    console::writeText(out, " elementi sono: ");
  }
  calls.check();
  if (calculation == Calculation::combinations) {
    calls.writeReal(out, result, 8, 0);
  } else {
    calls.writeReal(out, result, console::kNoWidth, console::kNoDecimals);
  }
  calls.check();
}

}  // namespace dialogue
