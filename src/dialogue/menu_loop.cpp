// The calculations are branches of this one routine, not routines of their
// own: every error of the dialogue is detected in this frame, which is the
// outermost one, so no report has a back-trace line. The helpers below are
// forced inline for that reason, all but quietSteps, which raises nothing.
#include "dialogue/menu_loop.h"

#include <cstddef>
#include <cstdint>

#include "console/format_real.h"
#include "console/text_stream.h"
#include "platform/extended.h"
#include "platform/product_run.h"
#include "runtime/termination.h"

#define CALCOMB_IN_MENU_FRAME [[gnu::always_inline]] inline

namespace dialogue {

namespace {

using console::TextStream;
using platform::Extended;
using runtime::ioCheck;

// The dialogue's variables live for the whole run; each pass sets every one
// it reads before reading it.
std::int16_t choice;
std::int16_t exitAnswer;
std::int16_t n;
std::int16_t k;
std::int16_t counter;
double product;
double factorial;
double quotient;

// A number read keeps its low 16 bits: 65537 is 1, 40000 is -25536.
CALCOMB_IN_MENU_FRAME std::int16_t low16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}

// What a calculation reads: N alone, or N and K.
enum class Values { n, nAndK };

// How a result is written: the scientific layout of calculations 1 to 3, or
// the whole number of combinations in a field of 8.
enum class Layout { scientific, wholeNumber };

// One output statement of a single text.
CALCOMB_IN_MENU_FRAME void writeLine(const char* text) {
  TextStream& out = console::standardOutput();
  console::writeText(out, text);
  ioCheck();
  console::writeLineEnd(out);
  ioCheck();
}

CALCOMB_IN_MENU_FRAME void writeHeading(const char* title, Values values) {
  writeLine(title);
  if (values == Values::nAndK) {
    writeLine("Scrivere i valori di N e di K");
    writeLine("separati da uno spazio e poi premere return");
  } else {
    writeLine("Scrivere il valore di N");
  }
}

// One input statement: one number, then the rest of its line thrown away.
CALCOMB_IN_MENU_FRAME void readAnswer(std::int16_t& answer) {
  TextStream& in = console::standardInput();
  std::int32_t value;
  console::readInteger(in, value);
  ioCheck();
  answer = low16(value);
  console::readLineEnd(in);
  ioCheck();
}

// The exit prompt's input statement. Input that has run out before a 5 ends
// the run as a 5 would, at once, without waiting on a console for the line
// end; a number typed last, even a 0, is an answer like any other.
CALCOMB_IN_MENU_FRAME void readExitAnswer() {
  TextStream& in = console::standardInput();
  std::int32_t value;
  bool found = console::readInteger(in, value);
  ioCheck();
  if (!found) runtime::haltProgram();
  exitAnswer = low16(value);
  console::readLineEnd(in);
  ioCheck();
}

// N, and K when asked for, on one line or two; the rest of the last line
// thrown away. Each number is stored only after its check.
CALCOMB_IN_MENU_FRAME void readValues(Values values) {
  TextStream& in = console::standardInput();
  std::int32_t value;
  console::readInteger(in, value);
  ioCheck();
  n = low16(value);
  if (values == Values::nAndK) {
    console::readInteger(in, value);
    ioCheck();
    k = low16(value);
  }
  console::readLineEnd(in);
  ioCheck();
}

// One of a calculation's products, value := factor * value at each pass of
// its loop, the factor N - counter or K - counter (falling by 1), or N (by 0).
struct Product {
  double& value;
  std::int32_t top;   // the factor at counter 0
  std::int32_t fall;  // what the factor falls by as counter rises by 1

  CALCOMB_IN_MENU_FRAME std::int32_t factorAt(std::int32_t count) const { return top - fall * count; }

  // The product rounded to 64 bits, then stored as a double. A store that
  // overflows traps right here, at this step.
  CALCOMB_IN_MENU_FRAME void step(std::int32_t count) { value = Extended::productToDouble(factorAt(count), value); }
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
  const std::int32_t taken = Extended::productsQuietly(runs, passes);
  std::size_t i = 0;
  ((products.value = runs[i++].value), ...);
  return taken;
}

// A calculation's counted loop: for counter from first to last, as 16-bit
// values (none when first > last), each product's step in turn. The steps
// that raise nothing are taken by quietSteps, any other here, in the menu's
// frame. `counter` is the dialogue's loop counter and is kept here alone:
// each step's factor comes from it, as in the formulas, and it is brought
// up to the passes that quietSteps made, so that it stops at last.
template <typename... Products>
CALCOMB_IN_MENU_FRAME void multiplyForCounter(std::int16_t first, std::int16_t last, Products... products) {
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

// The result line: "<text>N elementi [di classe K] sono: <result>".
CALCOMB_IN_MENU_FRAME void writeResult(const char* text, Values values, double result, Layout layout) {
  TextStream& out = console::standardOutput();
  console::writeText(out, text);
  ioCheck();
  console::writeInteger(out, n);
  ioCheck();
  if (values == Values::nAndK) {
    console::writeText(out, " elementi di classe ");
    ioCheck();
    console::writeInteger(out, k);
    ioCheck();
    console::writeText(out, " sono: ");
  } else {
    console::writeText(out, " elementi sono: ");
  }
  ioCheck();
  if (layout == Layout::wholeNumber) {
    console::writeReal(out, Extended::fromDouble(result), 8, 0);
  } else {
    console::writeReal(out, Extended::fromDouble(result), console::kNoWidth, console::kNoDecimals);
  }
  ioCheck();
  console::writeLineEnd(out);
  ioCheck();
}

// The four calculations. Counted loops take their bound once, as a 16-bit
// value: K - 1 for K = -32768 is 32767, 32768 passes.

// N * (N - 1) * ... * (N - K + 1): for counter from 0 to K - 1,
// product := (N - counter) * product.
CALCOMB_IN_MENU_FRAME void arrangements() {
  writeHeading("Calcolo delle disposizioni di N elementi di classe K", Values::nAndK);
  readValues(Values::nAndK);
  product = 1;
  multiplyForCounter(0, low16(k - 1), falling(product, n));
  writeResult("le disposizioni di ", Values::nAndK, product, Layout::scientific);
}

// N to the power K: for counter from 1 to K, product := N * product.
CALCOMB_IN_MENU_FRAME void arrangementsWithRepetition() {
  writeHeading("Calcolo delle disposizioni con ripetizione di N elementi di classe K", Values::nAndK);
  readValues(Values::nAndK);
  product = 1;
  multiplyForCounter(1, k, steady(product, n));
  writeResult("le disposizioni con ripetizione di ", Values::nAndK, product, Layout::scientific);
}

// N!, 1 for N of 0 or 1, else for counter from 0 to N - 1,
// factorial := (N - counter) * factorial.
CALCOMB_IN_MENU_FRAME void permutations() {
  writeHeading("Calcolo delle permutazioni di N elementi", Values::n);
  readValues(Values::n);
  factorial = 1;
  if (n != 0 && n != 1) multiplyForCounter(0, low16(n - 1), falling(factorial, n));
  writeResult("le permutazioni di ", Values::n, factorial, Layout::scientific);
}

// N * (N - 1) * ... * (N - K + 1) / K!: for counter from 0 to K - 1,
// product := (N - counter) * product, then factorial := (K - counter) *
// factorial; then their quotient.
CALCOMB_IN_MENU_FRAME void combinations() {
  writeHeading("Calcolo delle combinazioni di N elementi di classe K", Values::nAndK);
  readValues(Values::nAndK);
  product = 1;
  factorial = 1;
  multiplyForCounter(0, low16(k - 1), falling(product, n), falling(factorial, k));
  quotient = (Extended::fromDouble(product) / Extended::fromDouble(factorial)).toDouble();
  writeResult("Le combinazioni di ", Values::nAndK, quotient, Layout::wholeNumber);
}

}  // namespace

void menuLoop() {
  for (;;) {
    writeLine("programma per il calcolo combinatorio");
    writeLine("1 - Disposizioni");
    writeLine("2 - Disposizioni con ripetizione");
    writeLine("3 - Permutazioni");
    writeLine("4 - Combinazioni");
    writeLine("Scrivere il numero scelto poi premere return");
    readAnswer(choice);

    switch (choice) {
      case 1: arrangements(); break;
      case 2: arrangementsWithRepetition(); break;
      case 3: permutations(); break;
      case 4: combinations(); break;
      default: break;  // any other choice leads straight to the exit prompt
    }

    writeLine("Premi 5 per uscire dal programma");
    readExitAnswer();
    if (exitAnswer == 5) runtime::haltProgram();
  }
}

}  // namespace dialogue
