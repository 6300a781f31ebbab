// The whole dialogue over fuzzer-chosen standard input: every run ends; the
// output is the dialogue's own lines in the order the dialogue can write
// them, then at most one well-formed report, whose number is the exit code;
// and the exit code is one the dialogue can end with.
//
// Input: byte 0 picks how the input ends (0 to 3: plainly; otherwise a read
// that fails with one of a few errors); the rest is standard input.
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <string>
#include <string_view>

#include <sanitizer/asan_interface.h>

#include "console/io_result.h"
#include "console/text_stream.h"
#include "dialogue/menu_loop.h"
#include "fuzz_check.h"
#include "platform/cpu.h"
#include "platform/frames.h"
#include "platform/os.h"
#include "platform/float_unit.h"
#include "runtime/startup.h"

namespace {

constexpr int kEndings[] = {0, 0, 0, 0, EIO, EBADF, EISDIR, ENXIO};

const std::uint8_t* inputData;
std::size_t inputSize;
std::size_t inputAt;
int inputEnding;
std::string output;
std::jmp_buf endOfRun;
std::uint32_t exitCode;

bool fakeRead(platform::Handle, void* buffer, std::uint32_t size, std::uint32_t* count, platform::ErrorCode* error) {
  *count = 0;
  if (inputAt == inputSize) {
    if (inputEnding == 0) return true;
    *error = static_cast<std::uint32_t>(inputEnding);
    return false;
  }
  std::size_t chunk = size < inputSize - inputAt ? size : inputSize - inputAt;
  std::memcpy(buffer, inputData + inputAt, chunk);
  inputAt += chunk;
  *count = static_cast<std::uint32_t>(chunk);
  return true;
}

bool fakeWrite(platform::Handle, const void* buffer, std::uint32_t size, std::uint32_t* count, std::uint32_t*) {
  output.append(static_cast<const char*>(buffer), size);
  *count = size;
  return true;
}

void noWait(platform::Handle, bool) {}

// The run ends by a jump back to the frame that set endOfRun up. Its exit
// may come from the routine a trap resumes, which runs on the runtime's own
// resume stack (platform::system::resumeStackTop), not on this thread's
// stack, and the C library's checked longjmp (the fortified build's) knows
// of one stack and the alternate signal stack only: a jump that lowers the
// stack pointer from anywhere else it takes for one into a frame that has
// already returned, and aborts ("longjmp causes uninitialized stack frame").
// Which way such a jump goes depends on where the loader put the resume
// stack and the thread's stack: under qemu-arm the program lies above the
// stack, and the check fired. So the exit first moves to this thread's
// stack, to a place below every live frame of the harness (landingTop, in
// the frames the dialogue left), and jumps from there, up the same stack:
// the one jump the check is made for, passed on its merits everywhere.
void* landingTop;

// An address 256 bytes below the caller's stack pointer, in the frame this
// call leaves behind.
[[gnu::noinline]] void* stackBelowCaller() {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return reinterpret_cast<void*>((here - 256) & ~std::uintptr_t{15});
}

[[noreturn]] void jumpToEndOfRun(const void*) { std::longjmp(endOfRun, 1); }

// The frames the dialogue left below landingTop keep their poisoned red
// zones, which the address sanitizer would take the landing's own frames
// for overrunning: they are cleared first.
[[noreturn]] void takeExit(std::uint32_t code) {
  constexpr std::size_t kLanding = 64 * 1024;
  exitCode = code;
  ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(landingTop) - kLanding, kLanding);
  platform::jumpOnStack(landingTop, jumpToEndOfRun, nullptr);
}

// The start-up installs handlers of its own; the fuzzer's must come back.
constexpr int kSignals[] = {SIGFPE, SIGSEGV, SIGILL, SIGBUS, SIGPIPE};
struct SavedSignals {
  struct sigaction actions[sizeof kSignals / sizeof kSignals[0]];
  stack_t alternate;
};

void save(SavedSignals& saved) {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &saved.actions[i]);
  sigaltstack(nullptr, &saved.alternate);
}

void restore(const SavedSignals& saved) {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved.actions[i], nullptr);
  if (!(saved.alternate.ss_flags & SS_DISABLE)) sigaltstack(&saved.alternate, nullptr);
}

// A run that ended jumped back here (from the resume routine's own stack
// by way of landingTop, after a trap), past frames whose poisoned red zones
// the address sanitizer cannot know were left: clear the stack below this
// frame before reusing it.
[[gnu::noinline]] void forgetAbandonedFrames() {
  constexpr std::size_t kReach = 256 * 1024;
  volatile char here = 0;
  auto top = reinterpret_cast<std::uintptr_t>(&here);
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(top - kReach), kReach);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool isWholeNumber(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "<number> elementi di classe <number> sono: " or "<number> elementi sono: ",
// then a result field at least `field` wide; the result's own shape is the
// formatter target's business.
bool isResultTail(std::string_view rest, bool withK, std::size_t field) {
  std::size_t space = rest.find(' ');
  if (space == std::string_view::npos || !isWholeNumber(rest.substr(0, space))) return false;
  rest.remove_prefix(space);
  if (withK) {
    if (!startsWith(rest, " elementi di classe ")) return false;
    rest.remove_prefix(20);
    space = rest.find(' ');
    if (space == std::string_view::npos || !isWholeNumber(rest.substr(0, space))) return false;
    rest.remove_prefix(space);
    if (!startsWith(rest, " sono: ")) return false;
    rest.remove_prefix(7);
  } else {
    if (!startsWith(rest, " elementi sono: ")) return false;
    rest.remove_prefix(16);
  }
  return rest.size() >= field && rest.find_first_not_of(' ') != std::string_view::npos;
}

struct Calculation {
  const char* heading;
  bool withK;
  const char* result;
  std::size_t field;
};

const Calculation kCalculations[] = {
    {"Calcolo delle disposizioni di N elementi di classe K", true, "le disposizioni di ", 23},
    {"Calcolo delle disposizioni con ripetizione di N elementi di classe K", true,
     "le disposizioni con ripetizione di ", 23},
    {"Calcolo delle permutazioni di N elementi", false, "le permutazioni di ", 23},
    {"Calcolo delle combinazioni di N elementi di classe K", true, "Le combinazioni di ", 8},
};

const char* const kMenu[] = {"programma per il calcolo combinatorio",
                             "1 - Disposizioni",
                             "2 - Disposizioni con ripetizione",
                             "3 - Permutazioni",
                             "4 - Combinazioni",
                             "Scrivere il numero scelto poi premere return"};
constexpr std::string_view kPrompt = "Premi 5 per uscire dal programma";

// Walks the dialogue's lines; returns where they stop, and whether the last
// one was the exit prompt.
std::size_t dialogueLength(std::string_view text, bool& endsAtPrompt) {
  std::size_t at = 0;
  auto nextLine = [&](std::string_view& line) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) return false;
    line = text.substr(at, end - at);
    return true;
  };
  std::string_view line;
  endsAtPrompt = false;
  for (;;) {
    for (const char* menuLine : kMenu) {
      if (!nextLine(line) || line != menuLine) return at;
      at += line.size() + 2;
      endsAtPrompt = false;
    }
    if (!nextLine(line)) return at;
    for (const Calculation& calculation : kCalculations) {
      if (line != calculation.heading) continue;
      at += line.size() + 2;
      const char* const withK[] = {"Scrivere i valori di N e di K",
                                   "separati da uno spazio e poi premere return"};
      const char* const withoutK[] = {"Scrivere il valore di N"};
      for (std::size_t i = 0; i < (calculation.withK ? 2u : 1u); ++i) {
        if (!nextLine(line) || line != (calculation.withK ? withK[i] : withoutK[i])) return at;
        at += line.size() + 2;
      }
      if (!nextLine(line) || !startsWith(line, calculation.result) ||
          !isResultTail(line.substr(std::strlen(calculation.result)), calculation.withK,
                        calculation.field)) {
        return at;
      }
      at += line.size() + 2;
      break;
    }
    if (!nextLine(line) || line != kPrompt) return at;
    at += line.size() + 2;
    endsAtPrompt = true;
  }
}

bool isHexAddress(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// "Runtime error <number> at $XXXXXXXX", "  $XXXXXXXX", "", nothing after.
bool isReport(std::string_view text, std::uint32_t number) {
  std::string head = "Runtime error " + std::to_string(number) + " at $";
  if (!startsWith(text, head)) return false;
  text.remove_prefix(head.size());
  if (text.size() != 8 + 2 + 3 + 8 + 2 + 2) return false;
  std::string_view address = text.substr(0, 8);
  return isHexAddress(address) && text.substr(8) == "\r\n  $" + std::string(address) + "\r\n\r\n";
}

std::uint32_t mappedCode(int ending) {
  return ending == 0 ? 0 : console::osErrorToIoResult(static_cast<std::uint32_t>(ending));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  inputEnding = kEndings[data[0] % std::size(kEndings)];
  inputData = data + 1;
  inputSize = size - 1;
  inputAt = 0;
  output.clear();
  output.reserve(1 << 16);

  SavedSignals saved;
  save(saved);
  platform::IoFunctions previousIo = platform::replaceIoForTesting({fakeRead, fakeWrite, noWait});
  platform::ExitFn previousExit = platform::replaceExitForTesting(takeExit);
  landingTop = stackBelowCaller();
  if (setjmp(endOfRun) == 0) {
    runtime::startRuntime();
    platform::callWithEmptyFrameChain(dialogue::menuLoop);
  }
  forgetAbandonedFrames();
  platform::replaceExitForTesting(previousExit);
  platform::replaceIoForTesting(previousIo);
  restore(saved);
  platform::resetFloatUnit(0x037F);  // the fuzzer runs with every exception masked

  std::uint32_t readError = mappedCode(inputEnding);
  FUZZ_CHECK(exitCode == 0 || exitCode == console::kBadNumber || exitCode == 205 ||
             (readError != 0 && exitCode == readError));

  bool endsAtPrompt = false;
  std::string_view text = output;
  std::size_t length = dialogueLength(text, endsAtPrompt);
  if (exitCode == 0) {
    FUZZ_CHECK(endsAtPrompt);
    FUZZ_CHECK(length == text.size());
  } else {
    FUZZ_CHECK(isReport(text.substr(length), exitCode));
  }
  return 0;
}
