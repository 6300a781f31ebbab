// The calculations are branches of this one routine, not routines of their
// own: every error of the dialogue is detected in this frame, which is the
// outermost one, so no report has a back-trace line. The helpers below are
// forced inline for that reason.
#include "dialogue/menu_loop.h"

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

// One output statement of a single text.
CALCOMB_IN_MENU_FRAME void writeLine(const char* text) {
  TextStream& out = console::standardOutput();
  console::writeText(0, out, text);
  ioCheck();
  console::writeLineEnd(out);
  ioCheck();
}

CALCOMB_IN_MENU_FRAME void writeHeading(const char* title, bool askForK) {
  writeLine(title);
  if (askForK) {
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
CALCOMB_IN_MENU_FRAME void readValues(bool withK) {
  TextStream& in = console::standardInput();
  std::int32_t value;
  console::readInteger(in, value);
  ioCheck();
  n = low16(value);
  if (withK) {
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
  value = (Extended::fromInt32(factor) * Extended::fromDouble(value)).toDouble();
}

// The result line: "<text>N elementi [di classe K] sono: <result>".
CALCOMB_IN_MENU_FRAME void writeResult(const char* text, bool withK, double result,
                                       bool fixedFormat) {
  TextStream& out = console::standardOutput();
  console::writeText(0, out, text);
  ioCheck();
  console::writeInteger(0, out, n);
  ioCheck();
  if (withK) {
    console::writeText(0, out, " elementi di classe ");
    ioCheck();
    console::writeInteger(0, out, k);
    ioCheck();
    console::writeText(0, out, " sono: ");
  } else {
    console::writeText(0, out, " elementi sono: ");
  }
  ioCheck();
  if (fixedFormat) {
    console::writeReal(console::kDoubleKind, 0, 8, out, Extended::fromDouble(result));
  } else {
    console::writeReal(console::kDoubleKind, console::kNoDecimals, console::kNoWidth, out,
                       Extended::fromDouble(result));
  }
  ioCheck();
  console::writeLineEnd(out);
  ioCheck();
}

}  // namespace

// Counted loops take their bound once, as a 16-bit value, and stop at it
// without stepping past: K - 1 for K = -32768 is 32767, 32768 passes.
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
      case 1: {  // arrangements
        writeHeading("Calcolo delle disposizioni di N elementi di classe K", true);
        readValues(true);
        product = 1;
        const std::int16_t last = low16(k - 1);
        if (0 <= last) {
          for (counter = 0;; ++counter) {
            multiplyStep(n - counter, product);
            if (counter == last) break;
          }
        }
        writeResult("le disposizioni di ", true, product, false);
        break;
      }
      case 2: {  // arrangementsWithRepetition
        writeHeading("Calcolo delle disposizioni con ripetizione di N elementi di classe K", true);
        readValues(true);
        product = 1;
        const std::int16_t last = k;
        if (1 <= last) {
          for (counter = 1;; ++counter) {
            multiplyStep(n, product);
            if (counter == last) break;
          }
        }
        writeResult("le disposizioni con ripetizione di ", true, product, false);
        break;
      }
      case 3: {  // permutations
        writeHeading("Calcolo delle permutazioni di N elementi", false);
        readValues(false);
        factorial = 1;
        if (n != 0 && n != 1) {
          const std::int16_t last = low16(n - 1);
          if (0 <= last) {
            for (counter = 0;; ++counter) {
              multiplyStep(n - counter, factorial);
              if (counter == last) break;
            }
          }
        }
        writeResult("le permutazioni di ", false, factorial, false);
        break;
      }
      case 4: {  // combinations
        writeHeading("Calcolo delle combinazioni di N elementi di classe K", true);
        readValues(true);
        product = 1;
        factorial = 1;
        const std::int16_t last = low16(k - 1);
        if (0 <= last) {
          for (counter = 0;; ++counter) {
            multiplyStep(n - counter, product);
            multiplyStep(k - counter, factorial);
            if (counter == last) break;
          }
        }
        quotient = (Extended::fromDouble(product) / Extended::fromDouble(factorial)).toDouble();
        writeResult("Le combinazioni di ", true, quotient, true);
        break;
      }
      default:  // any other choice leads straight to the exit prompt
        break;
    }

    writeLine("Premi 5 per uscire dal programma");
    readExitAnswer();
    if (exitAnswer == 5) runtime::haltProgram();
  }
}

}  // namespace dialogue
