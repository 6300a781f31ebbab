// The four calculations end to end: prompts, result lines, signed zeros and
// the overflow limits, compared byte for byte with the exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "support/process.h"

namespace {

using namespace testing_support;

const std::string M = menuText();
const std::string P = exitPromptText();
const std::string twoValues =
    "Scrivere i valori di N e di K\r\nseparati da uno spazio e poi premere return\r\n";

// The screen of calculation `choice` up to and including its result line;
// an empty result means the run ends before the result line.
std::string screen(int choice, const std::string& n, const std::string& k,
                   const std::string& result) {
  std::string text;
  switch (choice) {
    case 1:
      text = "Calcolo delle disposizioni di N elementi di classe K\r\n" + twoValues;
      if (!result.empty()) text += "le disposizioni di " + n + " elementi di classe " + k + " sono: ";
      break;
    case 2:
      text = "Calcolo delle disposizioni con ripetizione di N elementi di classe K\r\n" + twoValues;
      if (!result.empty()) {
        text += "le disposizioni con ripetizione di " + n + " elementi di classe " + k + " sono: ";
      }
      break;
    case 3:
      text = "Calcolo delle permutazioni di N elementi\r\nScrivere il valore di N\r\n";
      if (!result.empty()) text += "le permutazioni di " + n + " elementi sono: ";
      break;
    default:
      text = "Calcolo delle combinazioni di N elementi di classe K\r\n" + twoValues;
      if (!result.empty()) text += "Le combinazioni di " + n + " elementi di classe " + k + " sono: ";
      break;
  }
  return result.empty() ? text : text + result + "\r\n";
}

struct CalculationCase {
  int choice;
  std::string typed;   // the N (and K) line as typed
  std::string n, k;    // as the result line shows them
  std::string result;  // empty: the run ends with error 205 at the step
};

void PrintTo(const CalculationCase& c, std::ostream* os) {
  *os << "choice " << c.choice << " typed \"" << c.typed << "\"";
}

class Calculation : public ::testing::TestWithParam<CalculationCase> {};

TEST_P(Calculation, WritesResultLineOrStopsAtOverflow) {
  const CalculationCase& c = GetParam();
  ChildResult run = runProgram(std::to_string(c.choice) + "\n" + c.typed + "\n5\n");
  std::string expected = M + screen(c.choice, c.n, c.k, c.result);
  expected += c.result.empty() ? reportText(205) : P;
  EXPECT_EQ(normalizeReports(run.output), expected);
  EXPECT_EQ(run.exitCode, c.result.empty() ? 205 : 0);
}

const std::string positiveZero = " 0.000000000000000E+000";
const std::string negativeZero = "-0.000000000000000E+000";
const std::string one = " 1.000000000000000E+000";
const std::string fact170 = " 7.257415615308004E+306";

INSTANTIATE_TEST_SUITE_P(
    Arrangements, Calculation,
    ::testing::Values(CalculationCase{1, "5 2", "5", "2", " 2.000000000000000E+001"},
                      CalculationCase{1, "5 0", "5", "0", one},
                      CalculationCase{1, "5 -3", "5", "-3", one},
                      CalculationCase{1, "-2 3", "-2", "3", "-2.400000000000000E+001"},
                      CalculationCase{1, "2 3", "2", "3", positiveZero},
                      CalculationCase{1, "2 4", "2", "4", negativeZero},
                      CalculationCase{1, "170 170", "170", "170", fact170},
                      CalculationCase{1, "171 171", "171", "171", ""},
                      CalculationCase{1, "4 32768", "4", "-32768", negativeZero},
                      CalculationCase{1, "3 32768", "3", "-32768", positiveZero},
                      CalculationCase{1, "171 32768", "", "", ""},
                      CalculationCase{1, "-1 32768", "", "", ""},
                      CalculationCase{1, "40000 1", "-25536", "1", "-2.553600000000000E+004"}));

INSTANTIATE_TEST_SUITE_P(
    ArrangementsWithRepetition, Calculation,
    ::testing::Values(CalculationCase{2, "2 10", "2", "10", " 1.024000000000000E+003"},
                      CalculationCase{2, "0 0", "0", "0", one},
                      CalculationCase{2, "0 3", "0", "3", positiveZero},
                      CalculationCase{2, "-2 3", "-2", "3", "-8.000000000000000E+000"},
                      CalculationCase{2, "-1 32767", "-1", "32767", "-1.000000000000000E+000"},
                      CalculationCase{2, "7 32768", "7", "-32768", one},
                      CalculationCase{2, "2 1023", "2", "1023", " 8.988465674311580E+307"},
                      CalculationCase{2, "2 1024", "", "", ""},
                      CalculationCase{2, "10 309", "", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Permutations, Calculation,
    ::testing::Values(CalculationCase{3, "5", "5", "", " 1.200000000000000E+002"},
                      CalculationCase{3, "0", "0", "", one},
                      CalculationCase{3, "1", "1", "", one},
                      CalculationCase{3, "-7", "-7", "", one},
                      CalculationCase{3, "65541", "5", "", " 1.200000000000000E+002"},
                      CalculationCase{3, "5 9", "5", "", " 1.200000000000000E+002"},
                      CalculationCase{3, "170", "170", "", fact170},
                      CalculationCase{3, "171", "", "", ""},
                      CalculationCase{3, "-32768", "", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Combinations, Calculation,
    ::testing::Values(CalculationCase{4, "5 2", "5", "2", "      10"},
                      CalculationCase{4, "5 0", "5", "0", "       1"},
                      CalculationCase{4, "-5 2", "-5", "2", "      15"},
                      CalculationCase{4, "170 170", "170", "170", "       1"},
                      CalculationCase{4, "52 5", "52", "5", " 2598960"},
                      CalculationCase{4, "49 6", "49", "6", "13983816"},
                      CalculationCase{4, "40 20", "40", "20", "137846528820"},
                      CalculationCase{4, "2 4", "2", "4", "      -0"},
                      CalculationCase{4, "2 3", "2", "3", "       0"},
                      CalculationCase{4, "5 171", "", "", ""},
                      CalculationCase{4, "1000 120", "", "", ""},
                      CalculationCase{4, "3 32768", "", "", ""},
                      // N and K on two lines, blank lines between; a third number discarded.
                      CalculationCase{4, "5\n\n 2 9", "5", "2", "      10"}));

// In the module no frame chain can be walked, and a report's address is
// the offset of the check or step that raised: every error of the dialogue,
// at a check, in a calculation's step or in either product of combinations,
// lies in the menu loop's routine, as tools/wasm-address reads the module.
// (Natively, the reports above show it: they have no back-trace line.)
TEST(Calculation, ModuleReportsNameTheMenuLoop) {
  if (!targetIsWasm()) GTEST_SKIP() << "natively, reports without a back-trace line show it";
  std::string module = calcombPath();
  module.replace(module.rfind(".mjs"), 4, ".wasm");
  std::string command = "node " CALCOMB_SOURCE_DIR "/tools/wasm-address " + module;
  const char* const inputs[] = {"abc\n",          "1\n5 x\n",      "0\nabc\n",       "3\n171\n",
                                "1\n171 171\n",  "2\n2 1024\n",   "4\n5 171\n",     "4\n1000 120\n"};
  for (const char* input : inputs) {
    const ChildResult run = runProgram(input);
    const std::size_t at = run.output.find(" at $");
    ASSERT_NE(at, std::string::npos) << input << run.output;
    command += " " + run.output.substr(at + 5, 8);
  }
  // One line for each address: "OFFSET: FUNCTION (function N, +0xM)".
  int inMenuLoop = 0;
  std::string named;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      named += line;
      const std::string text = line;
      // Demangled, or as the module names it where c++filt is missing.
      if (text.find(": dialogue::menuLoop() (") != std::string::npos ||
          text.find(": _ZN8dialogue8menuLoopEv (") != std::string::npos) {
        ++inMenuLoop;
      }
    }
    pclose(pipe);
  }
  EXPECT_EQ(inMenuLoop, static_cast<int>(std::size(inputs))) << named;
}

// The walk-through of one whole session, byte for byte.
TEST(Calculation, WholeSessionForCombinationsOfFiveTakenThree) {
  ChildResult run = runProgram("4\r\n5 3\r\n5\r\n");
  EXPECT_EQ(run.output,
            "programma per il calcolo combinatorio\r\n"
            "1 - Disposizioni\r\n"
            "2 - Disposizioni con ripetizione\r\n"
            "3 - Permutazioni\r\n"
            "4 - Combinazioni\r\n"
            "Scrivere il numero scelto poi premere return\r\n"
            "Calcolo delle combinazioni di N elementi di classe K\r\n"
            "Scrivere i valori di N e di K\r\n"
            "separati da uno spazio e poi premere return\r\n"
            "Le combinazioni di 5 elementi di classe 3 sono:       10\r\n"
            "Premi 5 per uscire dal programma\r\n");
  EXPECT_EQ(run.exitCode, 0);
}

// A later pass starts from nothing left by an earlier one.
TEST(Calculation, PassesDoNotShareState) {
  ChildResult run = runProgram("4\n10 3\n0\n3\n4\n5\n");
  EXPECT_EQ(run.output, M + screen(4, "10", "3", "     120") + P + M +
                            screen(3, "4", "", " 2.400000000000000E+001") + P);
}

}  // namespace
