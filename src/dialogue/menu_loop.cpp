// The calculations are branches of this one routine, not routines of their
// own: every error of the dialogue is detected in this frame, which is the
// outermost one, so no report has a back-trace line. The helpers below are
// forced inline for that reason, those of calculations.h too, all but
// quietSteps, which raises nothing.
#include "dialogue/menu_loop.h"

#include <cstdint>

#include "console/text_stream.h"
#include "dialogue/calculations.h"
#include "runtime/termination.h"

namespace dialogue {

namespace {

using console::TextStream;
using runtime::ioCheck;

// The dialogue's variables live for the whole run; each pass sets every one
// it reads before reading it.
std::int16_t choice;
std::int16_t exitAnswer;
std::int16_t n;
std::int16_t k;
std::int16_t counter;
Workings workings;  // product, factorial, quotient

// What a calculation reads: N alone, or N and K.
enum class Values { n, nAndK };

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

// The check after each of the result line's calls, in the menu's frame.
struct CheckIo {
  CALCOMB_IN_MENU_FRAME void operator()() const { ioCheck(); }
};

// The result line, its pieces and its end.
CALCOMB_IN_MENU_FRAME void writeResult(Calculation calculation, double result) {
  TextStream& out = console::standardOutput();
  writeResultPieces(out, calculation, n, k, result, ResultCalls<CheckIo>{});
  console::writeLineEnd(out);
  ioCheck();
}

// A calculation's heading and prompts, then its values.
CALCOMB_IN_MENU_FRAME void askValues(Calculation calculation) {
  constexpr const char* titles[] = {"Calcolo delle disposizioni di N elementi di classe K",
                                    "Calcolo delle disposizioni con ripetizione di N elementi di classe K",
                                    "Calcolo delle permutazioni di N elementi",
                                    "Calcolo delle combinazioni di N elementi di classe K"};
  const Values values = calculation == Calculation::permutations ? Values::n : Values::nAndK;
  writeHeading(titles[static_cast<int>(calculation) - 1], values);
  readValues(values);
}

// The four calculations: the values asked for, the arithmetic
// (calculations.h), the result line.
CALCOMB_IN_MENU_FRAME void arrangements() {
  askValues(Calculation::arrangements);
  computeArrangements(workings, counter, n, k);
  writeResult(Calculation::arrangements, workings.product);
}
CALCOMB_IN_MENU_FRAME void arrangementsWithRepetition() {
  askValues(Calculation::arrangementsWithRepetition);
  computeArrangementsWithRepetition(workings, counter, n, k);
  writeResult(Calculation::arrangementsWithRepetition, workings.product);
}
CALCOMB_IN_MENU_FRAME void permutations() {
  askValues(Calculation::permutations);
  computePermutations(workings, counter, n);
  writeResult(Calculation::permutations, workings.factorial);
}
CALCOMB_IN_MENU_FRAME void combinations() {
  askValues(Calculation::combinations);
  computeCombinations(workings, counter, n, k);
  writeResult(Calculation::combinations, workings.quotient);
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
