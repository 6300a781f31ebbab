// A fault at every read and every write of whole sessions. Each system call
// in turn fails in each way the OS can fail it; the output must be the
// fault-free output up to that call, then one report with the number the
// failure maps to, then nothing, and the exit code must be that number. An
// interrupted call or one that would block must change nothing at all.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/text_stream.h"
#include "dialogue/menu_loop.h"
#include "platform/frames.h"
#include "platform/os.h"
#include "runtime/startup.h"
#include "support/process.h"

namespace {

using namespace testing_support;

enum class Fault { none, error, shortWrite, interrupted, wouldBlock };

struct Plan {
  bool onWrite = false;
  int call = -1;  // which read or write call, from 0
  Fault fault = Fault::none;
  int error = 0;
};

// What the child saw, in memory it shares with the test.
struct Trace {
  static constexpr int kMaxCalls = 4096;
  int reads = 0;
  int writes = 0;
  std::size_t outputBeforeRead[kMaxCalls];
  std::size_t outputBeforeWrite[kMaxCalls];
  std::size_t written = 0;
};

Trace* trace;
Plan plan;
std::string input;
std::size_t inputAt;

// Fails this call if the plan says so; true when the call was faulted.
bool injected(bool onWrite, int call, std::uint32_t* error) {
  if (plan.fault == Fault::none || plan.onWrite != onWrite || plan.call != call) return false;
  if (plan.fault == Fault::shortWrite) return false;  // handled by the write itself
  *error = static_cast<std::uint32_t>(plan.fault == Fault::error         ? plan.error
                                      : plan.fault == Fault::interrupted ? EINTR
                                                                         : EAGAIN);
  return true;
}

// Input arrives a line at a time, as from a terminal.
bool lineRead(platform::Handle, void* buffer, std::uint32_t size, std::uint32_t* count, platform::ErrorCode* error) {
  int call = trace->reads++;
  trace->outputBeforeRead[call] = trace->written;
  *count = 0;
  if (injected(false, call, error)) return false;
  std::size_t end = input.find_first_of("\r\n", inputAt);
  end = end == std::string::npos ? input.size() : end + 1;
  if (end < input.size() && input[end - 1] == '\r' && input[end] == '\n') ++end;
  std::size_t taken = std::min<std::size_t>(end - inputAt, size);
  std::memcpy(buffer, input.data() + inputAt, taken);
  inputAt += taken;
  *count = static_cast<std::uint32_t>(taken);
  return true;
}

bool recordedWrite(platform::Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count,
                   platform::ErrorCode* error) {
  int call = trace->writes++;
  trace->outputBeforeWrite[call] = trace->written;
  *count = 0;
  if (injected(true, call, error)) return false;
  if (plan.fault == Fault::shortWrite && plan.onWrite && plan.call == call) size /= 2;
  ssize_t put = ::write(static_cast<int>(handle), buffer, size);
  if (put < 0) {
    *error = static_cast<std::uint32_t>(errno);
    return false;
  }
  trace->written += static_cast<std::size_t>(put);
  *count = static_cast<std::uint32_t>(put);
  return true;
}

void noWait(platform::Handle, bool) {}

ChildResult runSession(const std::string& session, const Plan& faultPlan) {
  input = session;
  inputAt = 0;
  plan = faultPlan;
  *trace = Trace{};
  return runInChild([] {
    runtime::startRuntime();
    platform::replaceIoForTesting({lineRead, recordedWrite, noWait});
    platform::callWithEmptyFrameChain(dialogue::menuLoop);
  });
}

std::string reportFor(int number) { return reportText(static_cast<unsigned>(number)); }

class EveryCall : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    void* shared = mmap(nullptr, sizeof(Trace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    trace = static_cast<Trace*>(shared);
  }
  void TearDown() override { munmap(trace, sizeof(Trace)); }
};

struct ErrorKind {
  int error;
  int number;  // the run-time error it becomes on a read
};
// A device error, one of the access kind, one that passes through.
constexpr ErrorKind kErrors[] = {{EIO, 162}, {EACCES, 5}, {EBADF, 9}};

TEST_P(EveryCall, FailsCleanlyAtThatCall) {
  const std::string session = GetParam();
  ChildResult clean = runSession(session, Plan{});
  ASSERT_EQ(clean.signal, 0);
  const Trace reference = *trace;
  ASSERT_GT(reference.reads, 0);
  ASSERT_GT(reference.writes, 0);
  const std::string expected = normalizeReports(clean.output);
  // A report's own writes are unchecked: failing one cuts the report short.
  const std::size_t reportStart = std::min(clean.output.find("Runtime error "), clean.output.size());

  for (int call = 0; call < reference.reads; ++call) {
    const std::string before = normalizeReports(clean.output.substr(0, reference.outputBeforeRead[call]));
    for (ErrorKind kind : kErrors) {
      ChildResult run = runSession(session, Plan{false, call, Fault::error, kind.error});
      EXPECT_EQ(normalizeReports(run.output), before + reportFor(kind.number))
          << "read " << call << " failing with " << kind.error;
      EXPECT_EQ(run.exitCode, kind.number) << "read " << call;
    }
    for (Fault harmless : {Fault::interrupted, Fault::wouldBlock}) {
      ChildResult run = runSession(session, Plan{false, call, harmless, 0});
      EXPECT_EQ(normalizeReports(run.output), expected) << "read " << call << " interrupted";
      EXPECT_EQ(run.exitCode, clean.exitCode) << "read " << call;
    }
  }

  for (int call = 0; call < reference.writes; ++call) {
    const std::size_t at = reference.outputBeforeWrite[call];
    const std::size_t length =
        (call + 1 < reference.writes ? reference.outputBeforeWrite[call + 1] : clean.output.size()) - at;
    const bool inReport = at >= reportStart;
    for (Fault fault : {Fault::error, Fault::shortWrite}) {
      for (ErrorKind kind : kErrors) {
        if (fault == Fault::shortWrite && kind.error != EIO) continue;  // one short write is enough
        ChildResult run = runSession(session, Plan{true, call, fault, kind.error});
        std::string wanted = clean.output.substr(0, at);
        if (fault == Fault::shortWrite) wanted += clean.output.substr(at, length / 2);
        // A failed write of the dialogue always ends with 101, whatever the
        // reason; inside the report nothing more is written.
        if (!inReport) wanted += "Runtime error 101 at $";
        std::string got = run.output;
        if (!inReport) {
          ASSERT_GE(got.size(), wanted.size()) << "write " << call;
          EXPECT_EQ(got.substr(0, wanted.size()), wanted) << "write " << call;
          EXPECT_EQ(normalizeReports(got.substr(wanted.size() - 22)), reportFor(101)) << "write " << call;
          EXPECT_EQ(run.exitCode, 101) << "write " << call;
        } else {
          EXPECT_EQ(got, wanted) << "report write " << call;
          EXPECT_EQ(run.exitCode, clean.exitCode) << "report write " << call;
        }
      }
    }
    for (Fault harmless : {Fault::interrupted, Fault::wouldBlock}) {
      ChildResult run = runSession(session, Plan{true, call, harmless, 0});
      EXPECT_EQ(run.output, clean.output) << "write " << call << " interrupted";
      EXPECT_EQ(run.exitCode, clean.exitCode) << "write " << call;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, EveryCall,
    ::testing::Values(
        // All four calculations, with LF, CR LF and lone CR line ends; input
        // ends at the exit prompt.
        "1\n5 3\n0\r\n2\r\n2 10\r\n0\r3\r12\r0\n4\n52\n5\n0\n",
        // A product too large for a double.
        "3\n171\n5\n",
        // A token that is not a number.
        "4\n5 x\n"));

}  // namespace
