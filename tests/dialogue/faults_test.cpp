// Failed reads and writes end the run with a numbered error, never a hang or
// a crash.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"

namespace {

using namespace testing_support;

TEST(Faults, ClosedStandardInputIsReadError) {
  ProcessSetup setup;
  setup.input = InputKind::closed;
  ChildResult run = runProgram(setup);
  EXPECT_EQ(normalizeReports(run.output), menuText() + reportText(9));  // EBADF passes through
  EXPECT_EQ(run.exitCode, 9);
}

TEST(Faults, DirectoryAsStandardInputIsAccessDenied) {
  ProcessSetup setup;
  setup.input = InputKind::path;
  setup.inputPath = "/";
  ChildResult run = runProgram(setup);
  EXPECT_EQ(normalizeReports(run.output), menuText() + reportText(5));  // EISDIR
  EXPECT_EQ(run.exitCode, 5);
}

TEST(Faults, WriteErrorsGive101) {
  struct Case {
    OutputKind output;
    const char* path;
  };
  for (Case c : {Case{OutputKind::closed, ""}, Case{OutputKind::path, "/dev/full"},
                 Case{OutputKind::pipeWithoutReader, ""}}) {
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
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execProgram();
  }
  close(in[0]);
  close(out[1]);
  char first[10];
  ASSERT_EQ(read(out[0], first, sizeof first), 10);  // like `calcomb | head -c 10`
  close(out[0]);
  std::string answers;
  for (int i = 0; i < 100; ++i) answers += "0\n0\n";
  signal(SIGPIPE, SIG_IGN);
  ssize_t ignored = write(in[1], answers.data(), answers.size());
  (void)ignored;
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
}

}  // namespace
