#include "runtime/command_line.h"

#include <cstdint>
#include <string_view>

#include "console/io_result.h"
#include "platform/os.h"

#ifndef CALCOMB_VERSION
#error "the build sets CALCOMB_VERSION"
#endif

namespace runtime {

namespace {

constexpr std::string_view kUsage =
    "Usage: calcomb [--help | --version]\n"
    "\n"
    "A console calculator, in Italian, for four counting formulas: arrangements\n"
    "(1 - Disposizioni), arrangements with repetition (2), permutations (3) and\n"
    "combinations (4). It writes a menu to standard output and reads whole\n"
    "numbers from standard input: the choice, then N (and K), then the answer to\n"
    "\"Premi 5 per uscire dal programma\", where 5 ends the run.\n"
    "\n"
    "From a script, give the answers one to a line (N and K may share one):\n"
    "  printf '4\\n5 3\\n5\\n' | calcomb\n"
    "Numbers may be written in hex ($1F or 0x1F), binary (%101) or octal (&17).\n"
    "Input that ends at the exit prompt ends the run as 5 would.\n"
    "\n"
    "Exit status:\n"
    "  0         a normal end\n"
    "  106       a token that is not a number\n"
    "  205       a result too large for a double\n"
    "  101       standard output could not be written\n"
    "  5, 150-162 or the system's error number\n"
    "            standard input could not be read\n"
    "  200-218, 255\n"
    "            a processor fault inside the program\n"
    "Each error also ends the output with a three-line report.\n"
    "\n"
    "The manual page tells the rest: man calcomb\n";

constexpr std::string_view kVersion = "calcomb " CALCOMB_VERSION "\n";

[[noreturn]] void writeAndExit(std::string_view text) {
  platform::Handle out = platform::standardHandle(platform::StandardStream::output);
  while (!text.empty()) {
    std::uint32_t written = 0;
    if (!platform::writeBytes(out, text.data(), static_cast<std::uint32_t>(text.size()), &written) ||
        written == 0) {
      platform::exitProcess(console::kWriteFailed);
    }
    text.remove_prefix(written);
  }
  platform::exitProcess(0);
}

}  // namespace

void answerCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") writeAndExit(kUsage);
    if (argument == "--version") writeAndExit(kVersion);
  }
}

}  // namespace runtime
