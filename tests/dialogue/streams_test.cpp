// Standard input and output as other programs may hand them over: left in
// non-blocking mode, or carrying far more input than any line should hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/process.h"

namespace {

using namespace testing_support;

const std::string combinationsOf5And3 =
    "Calcolo delle combinazioni di N elementi di classe K\r\n"
    "Scrivere i valori di N e di K\r\n"
    "separati da uno spazio e poi premere return\r\n"
    "Le combinazioni di 5 elementi di classe 3 sono:       10\r\n";

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }


std::string readAll(int fd, int pauseBetweenReads) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
    if (pauseBetweenReads > 0) pause(pauseBetweenReads);
  }
  close(fd);
  return text;
}

int exitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NonBlocking, SlowWriterIsWaitedFor) {
  int toChild;
  int fromChild;
  pid_t pid = startOnPipes(toChild, fromChild, true, false);
  ASSERT_GT(pid, 0);
  for (const char* line : {"4\n", "5 3\n", "5\n"}) {
    pause(100);  // the program finds nothing to read meanwhile
    EXPECT_GT(write(toChild, line, std::strlen(line)), 0);
  }
  close(toChild);
  EXPECT_EQ(readAll(fromChild, 0), menuText() + combinationsOf5And3 + exitPromptText());
  EXPECT_EQ(exitCodeOf(pid), 0);
}

TEST(NonBlocking, SlowReaderIsWaitedFor) {
  int toChild;
  int fromChild;
  pid_t pid = startOnPipes(toChild, fromChild, false, true);
  ASSERT_GT(pid, 0);
  // About 200 KB of output, far more than a pipe holds while nobody reads.
  std::string input;
  for (int i = 0; i < 1000; ++i) input += "0\n0\n";
  input += "0\n5\n";
  ASSERT_EQ(write(toChild, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(toChild);
  pause(300);
  std::string expected;
  for (int i = 0; i < 1001; ++i) expected += menuText() + exitPromptText();
  EXPECT_EQ(readAll(fromChild, 1), expected);
  EXPECT_EQ(exitCodeOf(pid), 0);
}

// Feeds prefix, count copies of filler and suffix, made as they are sent: a
// child's peak memory counts its parent's at the fork, so the test must not
// hold the input whole.
ChildResult runStreamed(const std::string& prefix, char filler, std::size_t count,
                        const std::string& suffix) {
  int toChild;
  int fromChild;
  pid_t pid = startOnPipes(toChild, fromChild);
  if (pid <= 0) return {};
  const std::string chunk(64 * 1024, filler);
  bool open = write(toChild, prefix.data(), prefix.size()) >= 0;
  for (std::size_t sent = 0; open && sent < count; sent += chunk.size()) {
    std::size_t size = std::min(chunk.size(), count - sent);
    open = write(toChild, chunk.data(), size) == static_cast<ssize_t>(size);
  }
  if (open) open = write(toChild, suffix.data(), suffix.size()) >= 0;
  close(toChild);
  std::string output = readAll(fromChild, 0);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ChildResult result;
  result.output = output;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peakMemoryKiB = usage.ru_maxrss;
  return result;
}

// At least 100 MiB through a pipe: the program reads it in its 256-byte
// chunks and keeps nothing, so its peak memory is that of the same input
// with a fifth of the filler, give or take a tenth of the 80 MiB between
// them. A program that kept the line, or any tenth of it, is over. The
// slack is a host's: Node compiles the reading routines only once the input
// is long, and when the shorter run ends before those compiles its peak is
// two megabytes lower (once 2,208 KiB, in a run of the whole suite).
TEST(EndlessInput, HundredsOfMegabytesInConstantMemory) {
  const std::size_t huge = std::size_t{100} << 20;
  const long slackKiB = static_cast<long>((huge - huge / 5) / 10 / 1024);

  struct Case {
    const char* name;
    std::string prefix;
    char filler;
    std::string suffix;
    std::string output;
  };
  const Case cases[] = {
      {"blanks before a number", "", ' ', "4\n5 3\n5\n",
       menuText() + combinationsOf5And3 + exitPromptText()},
      // The token stops at 255 zeros, a 0; the rest of its line is thrown away.
      {"digits past the token limit", "", '0', "\n5\n", menuText() + exitPromptText()},
      {"text after a valid answer", "4\n5 3 ", 'x', "\n5\n",
       menuText() + combinationsOf5And3 + exitPromptText()},
  };
  for (const Case& c : cases) {
    ChildResult shorter = runStreamed(c.prefix, c.filler, huge / 5, c.suffix);
    ChildResult run = runStreamed(c.prefix, c.filler, huge, c.suffix);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_LE(run.peakMemoryKiB, shorter.peakMemoryKiB + slackKiB) << c.name;
  }

  // A number too long to be one ends the run at once, input still pending.
  ChildResult tooLong = runStreamed("", '1', huge, "\n");
  EXPECT_EQ(normalizeReports(tooLong.output), menuText() + reportText(106));
  EXPECT_EQ(tooLong.exitCode, 106);
}

}  // namespace
