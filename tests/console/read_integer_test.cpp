/*
 * Checks how typed text becomes 32-bit integers, first through the token parser alone, then
 * through whole reads from standard input. A Reading test fills fake_io::reads with scripted
 * answers, calls next() and readLineEnd() as a caller would, and looks at the value, at ioResult
 * and often at the number of read calls. ioResult is shared state: a code left in it keeps the
 * next readInteger from reading until it is cleared. The last test checks how system error codes
 * become such results.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/io_result.h"
#include "console/text_stream.h"
#include "fake_io.h"

namespace {

using console::ioResult;
using console::parseInteger;
using console::readInteger;
using console::readLineEnd;
using console::standardInput;

struct SyntaxCase {
  const char* token;
  bool valid;
  // Compared for valid tokens alone; the 0 in a rejected row is a filler.
  std::int32_t value;
};

TEST(NumberSyntax, AcceptsAndRejectsTokens) {
  const std::string ones32(32, '1');
  const SyntaxCase cases[] = {
      // Decimal, signs, leading zeros.
      {"7", true, 7}, {"+7", true, 7}, {"007", true, 7}, {"-0", true, 0}, {"0", true, 0},
      {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
      // Prefixes, either case of hex digits, all 32 bits.
      {"$ff", true, 255}, {"$FF", true, 255}, {"0xFF", true, 255}, {"0XfF", true, 255},
      {"$00FF", true, 255}, {"%101", true, 5}, {"&17", true, 15}, {"+$10", true, 16},
      {"$FFFFFFFF", true, -1}, {"-$FFFFFFFF", true, 1}, {"$80000000", true, INT32_MIN},
      {"-0x80000000", true, INT32_MIN}, {"$100000000", false, 0}, {"-$100000000", false, 0},
      // Not numbers.
      {"12abc", false, 0}, {"1.5", false, 0}, {"1e3", false, 0}, {"1,000", false, 0},
      {"x1", false, 0}, {"--5", false, 0}, {"+-5", false, 0}, {"1A", false, 0}, {"&8", false, 0},
      {"%2", false, 0}, {"$G", false, 0}, {"0x", false, 0}, {"-", false, 0}, {"+", false, 0},
      {"$", false, 0}, {"%", false, 0}, {"&", false, 0}, {"-0x", false, 0}, {"$-1", false, 0},
      {"0$1", false, 0}, {"00x1", false, 0}, {"7\xe9", false, 0}, {"", false, 0}};
  for (const SyntaxCase& c : cases) {
    // No row expects 12345, so a parse that returns true without storing its result shows up.
    std::int32_t value = 12345;
    EXPECT_EQ(parseInteger(c.token, value), c.valid) << '"' << c.token << '"';
    if (c.valid) {
      EXPECT_EQ(value, c.value) << '"' << c.token << '"';
    }
  }
  // 32 binary digits fill the integer and read as -1; a 33rd does not fit and is refused, not
  // wrapped.
  std::int32_t value = 0;
  EXPECT_TRUE(parseInteger("%" + ones32, value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(parseInteger("%1" + ones32, value));
}

// Reads through the real stream code over scripted read calls.
class Reading : public ::testing::Test {
 protected:
  // Built anew for each test, before its body: opens fresh streams on the fakes and zeroes
  // ioResult, and puts the real calls back afterwards.
  fake_io::Scope scope;

  std::int32_t next(bool* found = nullptr) {
    // A value no script holds, so an expected 0 proves that readInteger stored it.
    std::int32_t value = -999;
    bool got = readInteger(standardInput(), value);
    if (found) *found = got;
    return value;
  }
};

TEST_F(Reading, NumbersAcrossBlanksLinesAndChunks) {
  // readLineEnd drops the unread 99 with its line; the next number is then found past two
  // blank-only lines.
  fake_io::reads = {{"   42   17   99\n"}, {"\n \t\n  8"}, {"1\n"}};
  EXPECT_EQ(next(), 42);
  EXPECT_EQ(next(), 17);
  readLineEnd(standardInput());
  EXPECT_EQ(next(), 81);  // "8" and "1" from two reads make one token
  EXPECT_EQ(ioResult, 0);
}

TEST_F(Reading, LongTokenIsCutAfter255Bytes) {
  // 250 zeros and 12345 make up the 255 bytes of the first token, and 678 is left as a token of
  // its own. The 259 scripted bytes also need two reads, the second starting at 78.
  fake_io::reads = {{std::string(250, '0') + "12345678\n"}};
  EXPECT_EQ(next(), 12345);
  EXPECT_EQ(next(), 678);
}

TEST_F(Reading, BadTokenLeaves106AndZero) {
  fake_io::reads = {{"12abc 5\n"}};
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(ioResult, console::kBadNumber);
  // The 5 is still unread, but 0 comes back because ioResult was not cleared.
  EXPECT_EQ(next(), 0);  // nothing is read while the code is pending
  EXPECT_EQ(fake_io::readCalls, 1);
}

TEST_F(Reading, EndOfInputIsZeroWithoutError) {
  // Once the script is used up the fake answers 0 bytes. The found flag is what tells this 0 from
  // a typed one.
  fake_io::reads = {{"7"}};
  bool found = false;
  EXPECT_EQ(next(&found), 7);
  EXPECT_TRUE(found);
  readLineEnd(standardInput());
  EXPECT_EQ(next(&found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(next(&found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(ioResult, 0);
}

TEST_F(Reading, CtrlZEndsInputForGood) {
  // The literal is split because a hex escape takes in all hex digits that follow, and would
  // swallow the 9.
  fake_io::reads = {{"5\x1a" "9\n"}};
  EXPECT_EQ(next(), 5);
  readLineEnd(standardInput());
  bool found = true;
  EXPECT_EQ(next(&found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(fake_io::readCalls, 1);  // the 9 is never read, nor anything after
}

TEST_F(Reading, LoneCrEndsLineAndKeepsNextByte) {
  // Finding the end of the line means looking at the byte after CR; as it is no LF, it has to stay
  // for the next number.
  fake_io::reads = {{"5\r7\r\n"}};
  EXPECT_EQ(next(), 5);
  readLineEnd(standardInput());
  EXPECT_EQ(next(), 7);
}

TEST_F(Reading, NoReadAheadAfterLf) {
  fake_io::reads = {{"5\n"}, {"6\n"}};
  EXPECT_EQ(next(), 5);
  readLineEnd(standardInput());
  // A second call here would make someone at a keyboard type the next line before the current one
  // is finished.
  EXPECT_EQ(fake_io::readCalls, 1);
}

TEST_F(Reading, LineEndChecksForCrLfAcrossChunks) {
  fake_io::reads = {{"5\r"}, {"\n6\n"}};
  EXPECT_EQ(next(), 5);
  readLineEnd(standardInput());
  EXPECT_EQ(next(), 6);  // the LF after the split CR went with it
}

TEST_F(Reading, ThousandByteLineDiscardedWhole) {
  // The fake hands the 1005 bytes out as 256, 256, 256 and 237; the last piece holds both the end
  // of the long line and the 2.
  fake_io::reads = {{"1 " + std::string(1000, 'y') + "\n2\n"}};
  EXPECT_EQ(next(), 1);
  readLineEnd(standardInput());
  EXPECT_EQ(next(), 2);
  EXPECT_EQ(fake_io::readCalls, 4);  // 1005 bytes: one read per 256-byte chunk
}

TEST_F(Reading, FailedReadSetsMappedCodeAndActsAsEnd) {
  fake_io::reads = {{"", fake_io::kGeneralFailure}};
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(ioResult, fake_io::kGeneralFailureResult);
}

// A descriptor left non-blocking, or a signal: the read waits or is made
// again, and the caller sees the bytes as if nothing had happened.
TEST_F(Reading, WouldBlockAndInterruptedReadsAreRetried) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads neither would block nor are interrupted";
#else
  // EAGAIN costs one wait before the retry, EINTR none, hence four calls but one wait. The token
  // stays open across both failures, so 1 and 2 join to 12.
  fake_io::reads = {{"", EAGAIN}, {"1"}, {"", EINTR}, {"2\n"}};
  EXPECT_EQ(next(), 12);
  EXPECT_EQ(ioResult, 0);
  EXPECT_EQ(fake_io::readCalls, 4);
  EXPECT_EQ(fake_io::waits, 1);
#endif
}

TEST_F(Reading, BrokenPipeIsPlainEndOfInput) {
  // Without this the expectations below would say nothing about pipes, so the test stops here if
  // the platform does not know the code.
  ASSERT_TRUE(platform::isBrokenPipe(fake_io::kBrokenPipe));
  fake_io::reads = {{"", fake_io::kBrokenPipe}};
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(ioResult, 0);
}

TEST_F(Reading, BadTokenReplacesRefillError) {
  // No blank follows 1x, so the stream is asked for more and that read fails with 162. Parsing
  // comes later, and its 106 overwrites the read's code.
  fake_io::reads = {{"1x"}, {"", fake_io::kGeneralFailure}};
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(ioResult, console::kBadNumber);
}

TEST_F(Reading, GoodTokenKeepsRefillError) {
  // The failed read ends the token as the end of input would: 12 is delivered although ioResult is
  // set, so a caller must check both.
  fake_io::reads = {{"12"}, {"", fake_io::kGeneralFailure}};
  EXPECT_EQ(next(), 12);
  EXPECT_EQ(ioResult, fake_io::kGeneralFailureResult);
}

TEST_F(Reading, WrongStreamStateCodes) {
  std::int32_t value = 5;
  readInteger(console::standardOutput(), value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ioResult, console::kNotOpenForInput);
  // Cleared so that the code seen next can come from readLineEnd alone.
  ioResult = 0;
  console::TextStream closed;
  readLineEnd(closed);
  EXPECT_EQ(ioResult, console::kStreamClosed);
}

// Each system's own codes, grouped: device errors give 150 to 162, those of
// the access kind 5, any other passes through.
TEST(ErrorMapping, GroupsAndPassThrough) {
#ifdef _WIN32
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {19, 150}, {21, 152}, {31, 162}, {32, 5}, {145, 5}, {183, 5}, {5, 5}, {6, 6}, {995, 995}};
#else
  // The tables differ because the same number means different things: 5 is EIO here and gives 162,
  // while on Windows 5 stays 5.
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {EROFS, 150}, {EIO, 162},   {ENOMEDIUM, 152}, {EISDIR, 5},
      {EACCES, 5},  {EBADF, EBADF}, {995, 995}};
#endif
  for (auto [error, result] : cases) EXPECT_EQ(console::osErrorToIoResult(error), result) << error;
}

}  // namespace
