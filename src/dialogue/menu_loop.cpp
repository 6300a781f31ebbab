// The calculations are branches of this one routine, not routines of their
// own: every error of the dialogue is detected in this frame, which is the
// outermost one, so no report has a back-trace line. The helpers below are
// forced inline for that reason, all but quietSteps, which raises nothing.
#include "dialogue/menu_loop.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/format_real.h"
#include "console/text_stream.h"
#include "platform/extended.h"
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

// value := factor * value: the product rounded to 64 bits, then stored as a
// double. A store that overflows traps right here, at this step.
CALCOMB_IN_MENU_FRAME void multiplyStep(std::int32_t factor, double& value) {
  value = Extended::productToDouble(factor, value);
}

// One of a calculation's products, value := factor * value at each step,
// the factor then less by decrement (1, or 0 for a power).
struct Chain {
  std::int32_t factor;
  std::int32_t decrement;
  double value;
};

// Up to `steps` steps of every chain side by side, as long as the type's
// quiet routines take each of them (a lone chain's run in one call): how
// many steps they took. A step they leave is the caller's, with every chain
// as it was before that step. A routine of its own, since nothing here can
// raise: a WebAssembly engine optimises a routine called again, but never a
// loop of one entered once, as the menu loop is.
template <std::size_t kChains>
[[gnu::noinline]] std::int32_t quietSteps(std::array<Chain, kChains>& chains, std::int32_t steps) {
  if constexpr (kChains == 1) {
    Chain& chain = chains[0];
    const std::int32_t taken = Extended::productsQuietly(chain.factor, chain.decrement, steps, &chain.value);
    chain.factor -= taken * chain.decrement;
    return taken;
  } else {
    std::array<Chain, kChains> kept = chains;
    std::int32_t taken = 0;
    for (; taken < steps; ++taken) {
      std::array<double, kChains> next;
      bool quiet = true;
      for (std::size_t i = 0; i < kChains && quiet; ++i) {
        quiet = Extended::productToDoubleQuietly(kept[i].factor, kept[i].value, &next[i]);
      }
      if (!quiet) break;
      for (std::size_t i = 0; i < kChains; ++i) {
        kept[i].value = next[i];
        kept[i].factor -= kept[i].decrement;
      }
    }
    chains = kept;
    return taken;
  }
}

// A calculation's counted loop: for counter from first to last (first <=
// last), a step of every chain. Runs of quiet steps are taken by
// quietSteps; any other step is taken here, in the menu's frame.
template <std::size_t kChains>
CALCOMB_IN_MENU_FRAME void multiplySteps(std::int16_t first, std::int16_t last, std::array<Chain, kChains>& chains) {
  counter = first;
  for (;;) {
    const std::int32_t left = last - counter + 1;
    const std::int32_t taken = quietSteps(chains, left);
    if (taken == left) {
      counter = last;
      return;
    }
    counter = static_cast<std::int16_t>(counter + taken);
    for (Chain& chain : chains) {
      multiplyStep(chain.factor, chain.value);
      chain.factor -= chain.decrement;
    }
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
// value, and stop at it without stepping past: K - 1 for K = -32768 is
// 32767, 32768 passes.

// N * (N - 1) * ... * (N - K + 1).
CALCOMB_IN_MENU_FRAME void arrangements() {
  writeHeading("Calcolo delle disposizioni di N elementi di classe K", Values::nAndK);
  readValues(Values::nAndK);
  product = 1;
  const std::int16_t last = low16(k - 1);
  if (0 <= last) {
    std::array<Chain, 1> chains{{{n, 1, product}}};
    multiplySteps(0, last, chains);
    product = chains[0].value;
  }
  writeResult("le disposizioni di ", Values::nAndK, product, Layout::scientific);
}

// N to the power K.
CALCOMB_IN_MENU_FRAME void arrangementsWithRepetition() {
  writeHeading("Calcolo delle disposizioni con ripetizione di N elementi di classe K", Values::nAndK);
  readValues(Values::nAndK);
  product = 1;
  const std::int16_t last = k;
  if (1 <= last) {
    std::array<Chain, 1> chains{{{n, 0, product}}};
    multiplySteps(1, last, chains);
    product = chains[0].value;
  }
  writeResult("le disposizioni con ripetizione di ", Values::nAndK, product, Layout::scientific);
}

// N!, the factors taken from N down.
CALCOMB_IN_MENU_FRAME void permutations() {
  writeHeading("Calcolo delle permutazioni di N elementi", Values::n);
  readValues(Values::n);
  factorial = 1;
  if (n != 0 && n != 1) {
    const std::int16_t last = low16(n - 1);
    if (0 <= last) {
      std::array<Chain, 1> chains{{{n, 1, factorial}}};
      multiplySteps(0, last, chains);
      factorial = chains[0].value;
    }
  }
  writeResult("le permutazioni di ", Values::n, factorial, Layout::scientific);
}

// N * (N - 1) * ... * (N - K + 1) / K!, numerator and divisor built step by
// step side by side.
CALCOMB_IN_MENU_FRAME void combinations() {
  writeHeading("Calcolo delle combinazioni di N elementi di classe K", Values::nAndK);
  readValues(Values::nAndK);
  product = 1;
  factorial = 1;
  const std::int16_t last = low16(k - 1);
  if (0 <= last) {
    std::array<Chain, 2> chains{{{n, 1, product}, {k, 1, factorial}}};
    multiplySteps(0, last, chains);
    product = chains[0].value;
    factorial = chains[1].value;
  }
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
