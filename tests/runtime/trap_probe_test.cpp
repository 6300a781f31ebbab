// Each processor fault, in a program of its own started like the calculator
// (through the runner when it is built for another processor or system),
// ends with its run-time error: the report's two lines, back-trace lines only
// where there are callers to list, and the number as exit code.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

using namespace testing_support;

struct ProbeCase {
  const char* fault;
  int errorNumber;
  int backTraceLines;
  bool instrumented;  // a sanitizer build catches it before the processor can
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.fault; }

class TrapProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(TrapProbe, FaultBecomesItsReport) {
  const ProbeCase& c = GetParam();
#ifdef CALCOMB_SANITIZE
  if (c.instrumented) GTEST_SKIP() << "the sanitizers report this fault themselves";
#endif
#if defined(__aarch64__) || defined(__powerpc64__) || defined(__riscv)
  if (std::string(c.fault) == "integer-divide-by-zero") GTEST_SKIP() << "this processor's integer division by zero gives 0";
#elif defined(__arm__)
  // No division instruction in the armhf baseline: the library's division
  // routine calls __aeabi_idiv0, which sends the process SIGFPE, a signal
  // like any other (255), from the C library's code.
  if (std::string(c.fault) == "integer-divide-by-zero") {
    GTEST_SKIP() << "this processor's integer division by zero is a library call that raises SIGFPE itself";
  }
#endif
  if (targetIsWasm() && std::string(c.fault) == "null-read") {
    GTEST_SKIP() << "address 0 is ordinary memory in WebAssembly: reading it is no fault";
  }
  if (targetIsWindows() && c.backTraceLines > 0) {
    GTEST_SKIP() << "Wine leaves one page below a stack's guard page, too little to deliver a stack overflow "
                    "to any handler, and ends the process; Windows keeps the room the program asks for";
  }
  ProcessSetup setup;
  setup.program = trapProbePath();
  setup.arguments = {c.fault};
  ChildResult run = runProgram(setup);
  int lines = 0;
  EXPECT_EQ(withoutBackTrace(run.output, &lines), reportText(static_cast<unsigned>(c.errorNumber)));
  // WebAssembly keeps its frames out of reach: no report has a back-trace.
  EXPECT_EQ(lines, targetIsWasm() ? 0 : c.backTraceLines);
  EXPECT_EQ(run.exitCode, c.errorNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TrapProbe,
    ::testing::Values(ProbeCase{"store-overflow", 205, 0, false}, ProbeCase{"divide-by-zero", 200, 0, false},
                      ProbeCase{"invalid-operation", 207, 0, false},
                      ProbeCase{"integer-divide-by-zero", 200, 0, true}, ProbeCase{"null-read", 216, 0, true},
                      ProbeCase{"illegal-instruction", 216, 0, false},
                      // The recursion has callers to list: as many as the walk allows.
                      ProbeCase{"stack-overflow", 202, 257, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) {
      std::string name = info.param.fault;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
