// Running code or the real binary in a child process and collecting what it
// wrote to standard output and how it ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ChildResult {
  std::string output;  // bytes written to standard output
  int exitCode = -1;   // -1 when killed by a signal
  int signal = 0;
  long peakMemoryKiB = 0;  // the child's maximum resident set size
};

enum class InputKind { pipe, closed, path };
enum class OutputKind { pipe, closed, path, pipeWithoutReader, terminal };

struct ProcessSetup {
  std::string program;                 // empty: the calculator
  std::vector<std::string> arguments;
  InputKind input = InputKind::pipe;
  std::string inputBytes;  // for InputKind::pipe
  std::string inputPath;   // for InputKind::path
  OutputKind output = OutputKind::pipe;
  std::string outputPath;  // for OutputKind::path
  std::string errorPath;   // where standard error goes; empty: the test's own
  // Changes to the inherited environment, in order: a variable set to its
  // value, or taken out where there is none.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// Runs body in a forked child whose standard output is captured; the child
// exits with 0 if body returns.
ChildResult runInChild(const std::function<void()>& body, OutputKind output = OutputKind::pipe);

// Runs the calculator binary.
ChildResult runProgram(const ProcessSetup& setup);
ChildResult runProgram(const std::string& inputBytes);

// The menu, the exit prompt and the report as the dialogue writes them.
std::string menuText();
std::string exitPromptText();
// The report with its address replaced by "$ADDR" (see normalizeReports).
std::string reportText(unsigned number);

// Replaces each report's address with "ADDR" after checking that it is eight
// upper-case hex digits and the same in both lines; a mismatch leaves the
// text as it is, so the comparison fails.
std::string normalizeReports(const std::string& output);

std::string calcombPath();

// The trap probe: CALCOMB_TRAP_PROBE from the environment, else the build's.
std::string trapProbePath();

// Which system the programs under test are for: "windows" or "wasm" (the
// WebAssembly module under Node) when CALCOMB_TARGET says so, else the one
// the tests run on.
bool targetIsWindows();
bool targetIsWasm();

// Starts the calculator with standard input and output on two new pipes and
// hands back their other ends; our writes to a child that has stopped reading
// fail instead of killing the test. The child's ends can be made
// non-blocking, as another program may leave them. Returns the child's pid,
// or -1.
int startOnPipes(int& toChild, int& fromChild, bool nonBlockingInput = false, bool nonBlockingOutput = false);

// The report in output with its address normalized and its back-trace lines
// taken out; *backTraceLines says how many there were.
std::string withoutBackTrace(const std::string& output, int* backTraceLines);

// Replaces the calling (child) process with program (the calculator if
// empty) and its arguments, through the runner prefix when there is one:
// CALCOMB_RUNNER from the environment, else the build's (qemu for a foreign
// processor). Ends the child with 127 if the program cannot be started.
[[noreturn]] void execProgram(const std::string& program = "", const std::vector<std::string>& arguments = {});

}  // namespace testing_support
