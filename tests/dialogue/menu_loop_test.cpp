// The menu, the exit prompt and the number syntax as a user meets them:
// bytes piped into the real binary, its output and exit code compared.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

using namespace testing_support;

// The tables below build their expected output from these two. One trip from the menu to the exit
// prompt adds M + P, so M + P + M + P says the menu came back once. What is typed never shows in
// it, since input comes through a pipe and is not echoed.
const std::string M = menuText();
const std::string P = exitPromptText();

// The text for choice 2, whose result is N to the power K: 4 and 2 give 16. The caller passes the
// result already formatted, with its own leading blank, so two blanks follow the colon.
std::string calc2(const std::string& n, const std::string& k, const std::string& result) {
  return "Calcolo delle disposizioni con ripetizione di N elementi di classe K\r\n"
         "Scrivere i valori di N e di K\r\n"
         "separati da uno spazio e poi premere return\r\n"
         "le disposizioni con ripetizione di " + n + " elementi di classe " + k + " sono: " +
         result + "\r\n";
}

// Kept apart from calc1 because a run can stop after it: with "5 x" the bad K ends the run before
// any result line, leaving just this heading and the report.
const std::string calc1Heading =
    "Calcolo delle disposizioni di N elementi di classe K\r\n"
    "Scrivere i valori di N e di K\r\n"
    "separati da uno spazio e poi premere return\r\n";

// The full text for choice 1, whose result is the product of K factors falling from N: 5 and 2
// give 5 * 4 = 20, 10 and 3 give 10 * 9 * 8 = 720.
std::string calc1(const std::string& n, const std::string& k, const std::string& result) {
  return calc1Heading + "le disposizioni di " + n + " elementi di classe " + k + " sono: " + result + "\r\n";
}

struct DialogueCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  std::string input;
  std::string output;  // with report addresses as $ADDR
  int exitCode;
};

// GoogleTest finds this by argument type and uses it to show a parameter. Without it, it would
// dump the raw bytes of the struct.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class MenuLoop : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(MenuLoop, WritesExactlyAndExitsWithCode) {
  const DialogueCase& c = GetParam();
  ChildResult result = runProgram(c.input);
  EXPECT_EQ(normalizeReports(result.output), c.output);
  EXPECT_EQ(result.exitCode, c.exitCode);
}

// Parentheses, not braces, which would make a list of two characters. With the "00010" put after
// it, this fills a token of exactly 255 bytes worth 10; the "3" that follows is then read as K.
const std::string z250(250, '0');

// Answers are cut to 16 bits: 65537 - 65536 = 1 picks the first calculation, and 65541 counts as 5
// at the prompt. $FFFFFFFB is -5 in 32 bits, so its negation is 5 too. Literals such as "\x1a"
// "5\n" are split because a hex escape swallows every hex digit after it.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, MenuLoop,
    ::testing::Values(
        // The menu and the exit prompt.
        DialogueCase{"FiveAtMenuAsksAgain", "5\n5\n", M + P, 0},
        DialogueCase{"ZeroAtMenu", "0\n5\n", M + P, 0},
        DialogueCase{"MinusOneAtMenu", "-1\n5\n", M + P, 0},
        DialogueCase{"SevenAtMenu", "7\n5\n", M + P, 0},
        DialogueCase{"OtherAnswerBringsMenuBack", "0\n4\n9\n5\n", M + P + M + P, 0},
        DialogueCase{"Wrap65537RunsCalculationOne", "65537\n5 2\n5\n",
                     M + calc1("5", "2", " 2.000000000000000E+001") + P, 0},
        DialogueCase{"Wrap65541AtPromptEnds", "0\n65541\n", M + P, 0},
        DialogueCase{"Wrap65536AtPromptIsZero", "0\n65536\n0\n5\n", M + P + M + P, 0},
        DialogueCase{"RestOfMenuLineDiscarded", "2 3\n4 2\n5\n",
                     M + calc2("4", "2", " 1.600000000000000E+001") + P, 0},
        DialogueCase{"FiveThenZeroEnds", "0\n5 0\n", M + P, 0},
        DialogueCase{"ZeroThenFiveAsksAgain", "0\n0 5\n7\n5\n", M + P + M + P, 0},
        DialogueCase{"TextAtMenu", "abc\n5\n", M + reportText(106), 106},
        DialogueCase{"TextAtPrompt", "0\nabc\n", M + P + reportText(106), 106},
        DialogueCase{"BadKAfterGoodN", "1\n5 x\n", M + calc1Heading + reportText(106), 106},

        // End of input: the run ends normally, never loops.
        DialogueCase{"EmptyInput", "", M + P, 0},
        DialogueCase{"OnlyBlanks", "  \n\t\n", M + P, 0},
        DialogueCase{"EndsAfterChoice", "0\n", M + P, 0},
        DialogueCase{"ZeroTypedLastStillAsks", "0\n0", M + P + M + P, 0},
        DialogueCase{"FiveWithoutLineEnd", "0\n5", M + P, 0},
        DialogueCase{"CtrlZEndsInput", "0\n\x1a" "5\n", M + P, 0},
        DialogueCase{"CtrlZAfterNumber", "0\n7\x1a" "5\n", M + P + M + P, 0},

        // Line ends and blanks.
        DialogueCase{"BlankLinesBeforeNumber", "\n\n \t \n0\n\r\n  5\n", M + P, 0},
        DialogueCase{"LoneCrEndsLine", "0\r5\r\n", M + P, 0},
        DialogueCase{"CrLfLines", "0\r\n0\r\n5\r\n", M + P + M + P, 0},
        DialogueCase{"ControlBytesAreBlanks", "\x01\x02\x1f" "0\x0b\n\f5\n", M + P, 0},
        DialogueCase{"Byte127IsNotBlank", "\x7f" "0\n5\n", M + reportText(106), 106},
        DialogueCase{"LongLineDiscarded", "0 " + std::string(1000, 'x') + "\n5\n", M + P, 0},

        // Number syntax at the exit prompt: each of these is 5.
        DialogueCase{"PlusFive", "0\n+5\n", M + P, 0},
        DialogueCase{"LeadingZeros", "0\n005\n", M + P, 0},
        DialogueCase{"DollarHex", "0\n$5\n", M + P, 0},
        DialogueCase{"ZeroXHex", "0\n0X05\n", M + P, 0},
        DialogueCase{"Binary", "0\n%101\n", M + P, 0},
        DialogueCase{"Octal", "0\n&5\n", M + P, 0},
        DialogueCase{"NegatedHex", "0\n-$FFFFFFFB\n", M + P, 0},
        DialogueCase{"HexWrapsTo16Bits", "0\n$FFFF0005\n", M + P, 0},
        // ... and each of these is no number at all.
        DialogueCase{"DecimalTooLarge", "0\n2147483648\n", M + P + reportText(106), 106},
        DialogueCase{"DecimalTooSmall", "0\n-2147483649\n", M + P + reportText(106), 106},
        DialogueCase{"HexTooLarge", "0\n$100000000\n", M + P + reportText(106), 106},
        DialogueCase{"DigitThenLetters", "0\n12abc\n", M + P + reportText(106), 106},
        DialogueCase{"DecimalPoint", "0\n1.5\n", M + P + reportText(106), 106},
        DialogueCase{"OctalEight", "0\n&8\n", M + P + reportText(106), 106},
        DialogueCase{"PrefixAlone", "0\n0x\n", M + P + reportText(106), 106},
        DialogueCase{"SignAlone", "0\n-\n", M + P + reportText(106), 106},
        DialogueCase{"ByteAbove127", "0\n5\xe9\n", M + P + reportText(106), 106},

        // A token is cut after 255 bytes; the rest is a token of its own.
        DialogueCase{"LongTokenSplits", "1\n" + z250 + "00010" + "3\n5\n",
                     M + calc1("10", "3", " 7.200000000000000E+002") + P, 0}),
    [](const ::testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

// Compares the raw output, since normalizeReports would hide the very address under test.
TEST(MenuLoop, ReportAddressIsStableAcrossRuns) {
  ChildResult first = runProgram("abc\n");
  ChildResult second = runProgram("abc\n");
  // Makes sure a report was really written; two runs without one would also compare equal.
  ASSERT_EQ(first.exitCode, 106);
  EXPECT_EQ(first.output, second.output);
}

TEST(MenuLoop, ReportFollowsDialogueInAFile) {
  // A writable array, because mkstemp replaces the six X's in place.
  char path[] = "/tmp/calcomb-out-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the file's name is needed from here on: the program's output is directed there by path.
  close(fd);
  ProcessSetup setup;
  setup.inputBytes = "abc\n";
  setup.output = OutputKind::path;
  setup.outputPath = path;
  ChildResult result = runProgram(setup);
  std::string written;
  // If the file cannot be opened, written stays empty and the comparison below fails.
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) written.append(buffer, got);
    std::fclose(file);
  }
  std::remove(path);
  // Menu and report must both be in the file, in that order, so the text is taken from there and
  // not from result.output.
  EXPECT_EQ(normalizeReports(written), M + reportText(106));
  EXPECT_EQ(result.exitCode, 106);
}

}  // namespace
