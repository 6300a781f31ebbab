// Processor exceptions in a started runtime become reports with their numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/extended.h"
#include "platform/frames.h"
#include "platform/os.h"
#include "platform/float_unit.h"
#include "runtime/startup.h"
#include "runtime/traps.h"
#include "support/process.h"
#include "runtime/faults.h"

namespace {

using namespace testing_support;
using platform::Extended;

using namespace trap_faults;

volatile double hugeDouble = 1e308;
volatile int sink;

void (*faultForChild)() = nullptr;

// The fault routine runs as the outermost frame, as the menu loop does, so
// its report has no back-trace line. (Returning would reach an ud2 and
// report 216, which no case but the illegal instruction expects.)
ChildResult runFaultInChild(void (*fault)()) {
  faultForChild = fault;
  return runInChild([] {
    runtime::startRuntime();
    platform::callWithEmptyFrameChain(faultForChild);
  });
}

struct FaultCase {
  const char* name;
  void (*fault)();
  int errorNumber;
  bool instrumented = false;  // a sanitizer build checks this before the processor can fault
  bool x86Only = false;       // another processor does not fault at all
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Trap : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Trap, BecomesRunTimeError) {
  const FaultCase& c = GetParam();
#ifdef CALCOMB_SANITIZE
  if (c.instrumented) GTEST_SKIP() << "the sanitizers report this fault themselves";
#endif
#if defined(__aarch64__) || defined(__powerpc64__) || defined(__riscv) || defined(__arm__)
  if (c.x86Only) {
    GTEST_SKIP() << "integer division by zero is no processor fault here: 0 on AArch64, ppc64le and riscv64, and "
                    "on 32-bit ARM a library routine that sends the process SIGFPE itself";
  }
#endif
  ChildResult run = runFaultInChild(c.fault);
  int backTraceLines = 0;
  EXPECT_EQ(withoutBackTrace(run.output, &backTraceLines),
            reportText(static_cast<unsigned>(c.errorNumber)));
  // Only the recursion has callers to list: as many as the walk allows.
  EXPECT_EQ(backTraceLines, c.fault == stackOverflow ? 257 : 0);
  EXPECT_EQ(run.exitCode, c.errorNumber);
  EXPECT_EQ(run.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Trap,
    ::testing::Values(FaultCase{"StoreOverflow", storeOverflow, 205},
                      FaultCase{"DivideByZero", divideByZero, 200},
                      FaultCase{"InvalidOperation", invalidOperation, 207},
                      FaultCase{"IntegerDivideByZero", integerDivideByZero, 200, true, true},
                      FaultCase{"NullRead", nullRead, 216, true},
                      FaultCase{"StackOverflow", stackOverflow, 202},
                      FaultCase{"IllegalInstruction", illegalInstruction, 216}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A fault in a routine that calls none, called by another. Where such a
// routine keeps its return address in the link register alone (ppc64le,
// s390x, riscv64, armhf), its caller's frame holds an older return address, or
// bytes left there by calls long returned, or its caller's frame pointer
// where the return address would be: the back-trace may then end early,
// but each line it has is a return into the caller.
int* volatile nullPointerHere = nullptr;

[[gnu::noinline]] void leafStore(int value) { sink = value; }
[[gnu::noinline]] void storeTwice(int value) {
  leafStore(value);
  leafStore(value + 1);
}
[[gnu::noinline]] void readNullInLeaf() { sink = *nullPointerHere; }

void leafFaultFirstThing() {
  readNullInLeaf();
  asm volatile("" ::: "memory");  // keeps the call from becoming a jump
}

void leafFaultAfterAnotherCall() {
  storeTwice(1);
  readNullInLeaf();
  asm volatile("" ::: "memory");
}

// The image offsets of the report's back-trace lines.
std::vector<std::uint32_t> backTraceOffsets(const std::string& output) {
  std::vector<std::uint32_t> offsets;
  std::size_t at = output.find("\r\n  $");  // the failing place's own line
  if (at == std::string::npos) return offsets;
  while ((at = output.find("\r\n  $", at + 1)) != std::string::npos) {
    offsets.push_back(static_cast<std::uint32_t>(std::stoul(output.substr(at + 5, 8), nullptr, 16)));
  }
  return offsets;
}

TEST(Trap, FaultInARoutineThatCallsNoneListsOnlyReturnsIntoItsCaller) {
#ifdef CALCOMB_SANITIZE
  GTEST_SKIP() << "the sanitizers report this fault themselves";
#endif
  for (void (*caller)() : {leafFaultFirstThing, leafFaultAfterAnotherCall}) {
    ChildResult run = runFaultInChild(caller);
    EXPECT_EQ(run.exitCode, 216) << run.output;
    std::vector<std::uint32_t> lines = backTraceOffsets(run.output);
    EXPECT_LE(lines.size(), 1u) << run.output;
    // The caller is a few calls long: its returns lie within 256 bytes.
    std::uint32_t start = platform::imageOffset(reinterpret_cast<const void*>(caller));
    for (std::uint32_t line : lines) {
      EXPECT_GT(line, start) << run.output;
      EXPECT_LT(line, start + 256) << run.output;
    }
  }
}

// The report path must run with the unit re-initialised: the run's control
// word and no exception flag. A write that finds otherwise ends the child
// with 77 instead of writing.
platform::WriteFn realWrite = nullptr;

bool checkingWrite(platform::Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count,
                   platform::ErrorCode* error) {
  if (platform::storeControlWord() != 0x1332) _exit(77);
  if (platform::exceptionFlags() != 0) _exit(78);
  return realWrite(handle, buffer, size, count, error);
}

void overflowUnderOtherRounding() {
  platform::loadControlWord(0x1F32);  // overflow still traps; rounding toward zero
  sink = static_cast<int>((Extended::fromDouble(hugeDouble) * Extended::fromInt32(10)).toDouble());
}

TEST(TrapReset, ReportIsWrittenWithTheRunsControlWord) {
  ChildResult run = runInChild([] {
    runtime::startRuntime();
    platform::IoFunctions real = platform::replaceIoForTesting({nullptr, nullptr, nullptr});
    realWrite = real.write;
    platform::replaceIoForTesting({real.read, checkingWrite, real.wait});
    platform::callWithEmptyFrameChain(overflowUnderOtherRounding);
  });
  EXPECT_EQ(run.exitCode, 205);
  EXPECT_EQ(normalizeReports(run.output), reportText(205));
}

TEST(TrapTable, RowsAndFallbacks) {
  using runtime::trapKindFor;
  namespace code = platform::exception_code;
  EXPECT_EQ(trapKindFor(code::kFloatOverflow).errorNumber, 205);
  EXPECT_TRUE(trapKindFor(code::kFloatOverflow).resetFpu);
  EXPECT_EQ(trapKindFor(code::kStackOverflow).errorNumber, 202);
  EXPECT_FALSE(trapKindFor(code::kStackOverflow).resetFpu);
  EXPECT_EQ(trapKindFor(code::kArrayBoundsExceeded).errorNumber, 201);
  EXPECT_EQ(trapKindFor(code::kPrivilegedInstruction).errorNumber, 218);
  EXPECT_EQ(trapKindFor(code::kIntegerOverflow).errorNumber, 215);
  EXPECT_EQ(trapKindFor(code::kControlCExit).errorNumber, 217);
  EXPECT_EQ(trapKindFor(0xC0001234).errorNumber, 217);  // error severity
  EXPECT_EQ(trapKindFor(code::kDatatypeMisalignment).errorNumber, 255);
  EXPECT_EQ(trapKindFor(0x40000015).errorNumber, 255);
}

TEST(TrapTable, PrefetchRecognition) {
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "only x86 prefetch instructions fault; here none is ever recognised";
#endif
  // 40 to 4F are REX prefixes in 64-bit code, and inc and dec instructions
  // of their own in 32-bit code.
#if defined(__x86_64__)
  constexpr bool kRex = true;
#else
  constexpr bool kRex = false;
#endif
  struct Case {
    std::vector<unsigned char> code;
    bool prefetch;
  };
  std::vector<unsigned char> fourteenPrefixes(14, 0x66);
  std::vector<unsigned char> fifteenPrefixes(15, 0x66);
  const Case cases[] = {
      {{0x0F, 0x18, 0x08}, true},            // prefetcht0
      {{0x0F, 0x0D, 0x08}, true},            // prefetchw
      {{0x3E, 0xF3, 0x0F, 0x18, 0x00}, true},
      {{0x41, 0x0F, 0x18, 0x08}, kRex},      // prefetcht0 (%r8): a REX prefix; or inc %ecx
      {{0x66, 0x48, 0x0F, 0x0D, 0x08}, kRex},
      {{0x0F, 0x05}, false},                 // syscall
      {{0x8B, 0x00}, false},                 // mov
      {{0x66, 0x90}, false},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> code = c.code;
    code.resize(16, 0x90);
    EXPECT_EQ(runtime::isPrefetchInstruction(code.data()), c.prefetch);
  }
  fourteenPrefixes.push_back(0x0F);
  fourteenPrefixes.push_back(0x18);
  EXPECT_TRUE(runtime::isPrefetchInstruction(fourteenPrefixes.data()));
  fifteenPrefixes.push_back(0x0F);
  EXPECT_FALSE(runtime::isPrefetchInstruction(fifteenPrefixes.data()));
  EXPECT_FALSE(runtime::isPrefetchInstruction(nullptr));
}

}  // namespace
