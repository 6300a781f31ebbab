// Failed reads and writes end the run with a numbered error, never a hang or
// a crash.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"

namespace {

using namespace testing_support;

// The system's own code passes through: EBADF (9) on Linux. A Windows
// program gets ERROR_INVALID_HANDLE (6) for a missing standard input, and
// under Wine the handle Wine makes of a closed descriptor fails its reads
// with ERROR_INVALID_FUNCTION (1).
TEST(Faults, ClosedStandardInputIsReadError) {
  ProcessSetup setup;
  setup.input = InputKind::closed;
  ChildResult run = runProgram(setup);
  if (targetIsWasm()) {
    // Node opens /dev/null in the place of a closed standard stream before
    // any script runs: the program finds its input at an end.
    EXPECT_EQ(run.output, menuText() + exitPromptText());
    EXPECT_EQ(run.exitCode, 0);
    return;
  }
  int expected = targetIsWindows() ? (run.exitCode == 6 ? 6 : 1) : 9;
  EXPECT_EQ(normalizeReports(run.output), menuText() + reportText(static_cast<unsigned>(expected)));
  EXPECT_EQ(run.exitCode, expected);
}

// EISDIR is of the access kind on Linux: 5. Windows has no directory as
// standard input; under Wine its reads fail with ERROR_INVALID_FUNCTION (1).
TEST(Faults, DirectoryAsStandardInputIsAccessDenied) {
  ProcessSetup setup;
  setup.input = InputKind::path;
  setup.inputPath = "/";
  ChildResult run = runProgram(setup);
  int expected = targetIsWindows() ? 1 : 5;
  EXPECT_EQ(normalizeReports(run.output), menuText() + reportText(static_cast<unsigned>(expected)));
  EXPECT_EQ(run.exitCode, expected);
}

TEST(Faults, WriteErrorsGive101) {
  struct Case {
    OutputKind output;
    const char* path;
  };
  for (Case c : {Case{OutputKind::closed, ""}, Case{OutputKind::path, "/dev/full"},
                 Case{OutputKind::pipeWithoutReader, ""}}) {
    // Under Node a closed standard output is /dev/null (see above).
    if (targetIsWasm() && c.output == OutputKind::closed) continue;
    ProcessSetup setup;
    setup.inputBytes = "0\n5\n";
    setup.output = c.output;
    setup.outputPath = c.path;
    ChildResult run = runProgram(setup);
    EXPECT_EQ(run.exitCode, 101) << static_cast<int>(c.output) << c.path;
    EXPECT_EQ(run.signal, 0) << "killed by a signal instead of reporting";
  }
}

// A reader that goes away halfway: the first failing line end stops the run.
TEST(Faults, ReaderLeavingHalfwayGives101) {
  int toChild;
  int fromChild;
  pid_t pid = startOnPipes(toChild, fromChild);
  ASSERT_GT(pid, 0);
  char first[10];
  ASSERT_EQ(read(fromChild, first, sizeof first), 10);  // like `calcomb | head -c 10`
  close(fromChild);
  std::string answers;
  for (int i = 0; i < 100; ++i) answers += "0\n0\n";
  ssize_t ignored = write(toChild, answers.data(), answers.size());
  (void)ignored;
  close(toChild);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
}

}  // namespace
