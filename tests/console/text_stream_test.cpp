/*
 * Checks the output side of the console streams, from the short copies and text edits they build
 * on to the exact bytes of each system write. Writing tests send text to standard output, where it
 * gathers in a 256-byte buffer that leaves when full or at a line end, and then inspect
 * fake_io::writes, the stream's pending count and ioResult. A code already in ioResult turns
 * output calls into no-ops, so tests that go on after an error clear it first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/io_result.h"
#include "console/text_stream.h"
#include "fake_io.h"

namespace {

using console::formatInteger;
using console::ioResult;
using console::standardOutput;
using console::writeInteger;
using console::writeLineEnd;
using console::writeText;

// Every length the word moves treat apart, and no byte past the end touched.
TEST(CopyShort, CopiesAndFillsExactlyCountBytes) {
  // Counts stop at 40 in buffers of 48, which leaves at least 8 guard bytes to show an overrun.
  for (std::size_t count = 0; count <= 40; ++count) {
    unsigned char from[48];
    unsigned char to[48];
    unsigned char filled[48];
    for (std::size_t i = 0; i < sizeof from; ++i) {
      // Source bytes run from 1 to 48, all different and none equal to the 0xEE guard, so a byte
      // copied from the wrong place is noticed.
      from[i] = static_cast<unsigned char>(i + 1);
      to[i] = 0xEE;
      filled[i] = 0xEE;
    }
    console::copyShort(to, from, count);
    console::fillShort(filled, ' ', count);
    for (std::size_t i = 0; i < sizeof to; ++i) {
      ASSERT_EQ(to[i], i < count ? from[i] : 0xEE) << "count " << count << ", byte " << i;
      ASSERT_EQ(filled[i], i < count ? ' ' : 0xEE) << "fill, count " << count << ", byte " << i;
    }
  }
}

// Inserts move the bytes after the place, and insert no more than the
// capacity leaves room for; erases close the gap; a copy is the same text.
TEST(ShortTextEdits, InsertAndEraseKeepTheRest) {
  console::ShortText text("12345678901234567890");
  // The place counts from 0: three characters stay in front, then come the 12 zeros and the other
  // 17 characters.
  text.insert(3, 12, '0');
  EXPECT_EQ(text.view(), "12300000000000045678901234567890");
  text.erase(0);
  EXPECT_EQ(text.view(), "2300000000000045678901234567890");
  console::ShortText copy = text;
  EXPECT_EQ(copy.view(), text.view());
  console::ShortText full(std::string(250, 'x'));
  // Only 5 of the 40 dots fit beside 250 characters in 255. The inserted run is shortened, and the
  // tail of the text is kept.
  full.insert(1, 40, '.');
  EXPECT_EQ(full.size(), console::ShortText::kCapacity);
  EXPECT_EQ(full.view().substr(0, 7), "x.....x");
  EXPECT_EQ(full.view().substr(250), "xxxxx");
}

TEST(FormatInteger, Values) {
  // INT32_MIN is the case to watch: its magnitude does not fit in 32 signed bits, so plain
  // negation would overflow.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"}, {1000000, "1000000"},
      {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (auto [value, text] : cases) EXPECT_EQ(formatInteger(value).view(), text) << value;
}

class Writing : public ::testing::Test {
 protected:
  fake_io::Scope scope;
};

TEST_F(Writing, WidthsAlignRightAndNeverCut) {
  writeText(standardOutput(), "abc");
  writeText(standardOutput(), "|abc", 2);
  writeText(standardOutput(), "|", -4);
  // Width 10 puts 7 blanks before abc. The empty text then gives 3 blanks and 42 in width 5 gives
  // 3 more, which makes the six before 42.
  writeText(standardOutput(), "abc", 10);
  writeText(standardOutput(), "", 3);
  writeInteger(standardOutput(), 42, 5);
  writeInteger(standardOutput(), 123, 1);
  writeLineEnd(standardOutput());
  ASSERT_EQ(fake_io::writes.size(), 1u);
  EXPECT_EQ(fake_io::writes[0], "abc|abc|       abc      42123\r\n");
}

TEST_F(Writing, ShortLineLeavesInOneWrite254InOne255InTwo) {
  // 254 bytes with CR and LF fill the buffer exactly. With 255 the CR takes the last place, and
  // the LF has to leave in a write of its own.
  writeText(standardOutput(), std::string(254, 'a'));
  writeLineEnd(standardOutput());
  ASSERT_EQ(fake_io::writes.size(), 1u);
  EXPECT_EQ(fake_io::writes[0].size(), 256u);

  fake_io::writes.clear();
  writeText(standardOutput(), std::string(255, 'b'));
  writeLineEnd(standardOutput());
  ASSERT_EQ(fake_io::writes.size(), 2u);
  EXPECT_EQ(fake_io::writes[0], std::string(255, 'b') + "\r");
  EXPECT_EQ(fake_io::writes[1], "\n");
}

TEST_F(Writing, LongLineLeavesIn256BytePieces) {
  // 600 bytes and the line end make 602, leaving as 256, 256 and 90; the pieces ignore where one
  // call ends and the next begins.
  for (int i = 0; i < 3; ++i) writeText(standardOutput(), "x", 200);
  writeLineEnd(standardOutput());
  ASSERT_EQ(fake_io::writes.size(), 3u);
  EXPECT_EQ(fake_io::writes[0].size(), 256u);
  EXPECT_EQ(fake_io::writes[1].size(), 256u);
  EXPECT_EQ(fake_io::allWritten(), std::string(199, ' ') + "x" + std::string(199, ' ') + "x" +
                                       std::string(199, ' ') + "x\r\n");
}

TEST_F(Writing, FailedWriteDropsBytesAndLeaves101) {
  // The text only waits in the buffer at first, so the error appears at the line end. The buffer
  // is emptied even so, and the bytes are not tried again.
  fake_io::writeError = ENOSPC;
  writeText(standardOutput(), "lost");
  writeLineEnd(standardOutput());
  EXPECT_EQ(ioResult, console::kWriteFailed);
  EXPECT_EQ(standardOutput().pending, 0u);
  writeText(standardOutput(), "more");  // nothing is appended while pending
  EXPECT_EQ(standardOutput().pending, 0u);
}

TEST_F(Writing, ShortWriteLeaves101) {
  // The fake reports success but takes 3 of 7 bytes, so the count must be compared with the size
  // to notice the loss.
  fake_io::writeLimit = 3;
  writeText(standardOutput(), "hello");
  writeLineEnd(standardOutput());
  EXPECT_EQ(ioResult, console::kWriteFailed);
  EXPECT_EQ(standardOutput().pending, 0u);
}

TEST_F(Writing, FailureMidTextStillAppendsTheRest) {
  fake_io::writeError = EPIPE;
  // The first 256 bytes fail and are dropped, yet the other 44 are buffered: a code raised during
  // a call does not stop that call, only later ones.
  writeText(standardOutput(), std::string(300, 'z'));
  EXPECT_EQ(ioResult, console::kWriteFailed);
  EXPECT_EQ(standardOutput().pending, 300u - 256u);
}

TEST_F(Writing, WrongStreamStateCodes) {
  writeText(console::standardInput(), "x");
  EXPECT_EQ(ioResult, console::kNotOpenForOutput);
  ioResult = 0;
  console::TextStream appending;
  // Opened, but in append mode, which writeLineEnd answers with the same code as a closed stream.
  console::openStream(appending, 1, console::StreamMode::append);
  writeLineEnd(appending);
  EXPECT_EQ(ioResult, console::kStreamClosed);
  EXPECT_TRUE(fake_io::writes.empty());
}

TEST_F(Writing, PendingErrorStopsEveryOutputCall) {
  // Set by hand, as if an earlier call had failed; the calls must neither write nor replace it.
  ioResult = 6;
  writeText(standardOutput(), "x");
  writeInteger(standardOutput(), 1);
  writeLineEnd(standardOutput());
  EXPECT_EQ(ioResult, 6);
  EXPECT_TRUE(fake_io::writes.empty());
}

}  // namespace
