// The report and the exit code, in a child process that has started the
// runtime as the program does.
#include <gtest/gtest.h>

#include <string>

#include "console/io_result.h"
#include "platform/frames.h"
#include "runtime/startup.h"
#include "runtime/termination.h"
#include "support/process.h"

namespace {

using namespace testing_support;

// Every routine below that reports keeps its own frame, as the menu loop does.

[[noreturn]] void failIoInOutermostFrame() {
  console::ioResult = 995;
  runtime::ioCheck();
  __builtin_trap();  // not reached
}

[[gnu::noinline]] void checkAfterPendingError(int depth) {
  if (depth > 0) {
    checkAfterPendingError(depth - 1);
    asm volatile("" ::: "memory");  // keeps the call from becoming a jump
    return;
  }
  console::ioResult = 106;
  runtime::ioCheck();
}

int depthForChild = 0;

[[noreturn]] void nestedFailure() {
  checkAfterPendingError(depthForChild);
  __builtin_trap();
}

ChildResult runWithEmptyChain(void (*routine)(), OutputKind output = OutputKind::pipe) {
  return runInChild(
      [routine] {
        runtime::startRuntime();
        platform::callWithEmptyFrameChain(routine);
      },
      output);
}

// Counts the report's lines that have the address-line form.
int addressLines(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("\r\n  $"); at != std::string::npos;
       at = text.find("\r\n  $", at + 1)) {
    ++count;
  }
  return count;
}

TEST(Report, NumberAboveByteKeepsLowBitsAsExitCode) {
  ChildResult run = runWithEmptyChain(failIoInOutermostFrame);
  EXPECT_EQ(normalizeReports(run.output), reportText(995));
  EXPECT_EQ(run.exitCode, 995 & 0xFF);
}

TEST(Report, BackTraceListsCallersInnermostFirst) {
  depthForChild = 2;  // nestedFailure -> check(2) -> check(1) -> check(0) reports
  ChildResult run = runWithEmptyChain(nestedFailure);
  EXPECT_EQ(run.exitCode, 106);
  // check(0)'s frame returns into check(1), check(2) and nestedFailure: three
  // lines; nestedFailure's frame has the null parent.
  EXPECT_EQ(addressLines(run.output), 1 + 3) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - 4), "\r\n\r\n");
}

TEST(Report, BackTraceStopsAfter257LinesOnAPipe) {
  depthForChild = 400;
  ChildResult run = runWithEmptyChain(nestedFailure);
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_EQ(addressLines(run.output), 1 + 257);
}

TEST(Report, BackTraceStopsAfter9LinesOnATerminal) {
  depthForChild = 40;
  ChildResult run = runWithEmptyChain(nestedFailure, OutputKind::terminal);
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_EQ(addressLines(run.output), 1 + 9);
}

TEST(Report, UnreadableFrameEndsTheWalkQuietly) {
  ChildResult run = runInChild([] {
    runtime::startRuntime();
    runtime::runError(216, reinterpret_cast<const void*>(&failIoInOutermostFrame),
                      reinterpret_cast<const void*>(std::uintptr_t{16}));
  });
  EXPECT_EQ(normalizeReports(run.output), reportText(216));
  EXPECT_EQ(run.exitCode, 216);
}

TEST(Report, NormalEndWritesNothing) {
  ChildResult run = runInChild([] {
    runtime::startRuntime();
    runtime::haltProgram();
  });
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
