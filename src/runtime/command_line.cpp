/*
 * Looks through the arguments for the first one it answers, writes that text straight to the
 * standard output handle and ends the process. Without a match it returns and has written nothing.
 */
#include "runtime/command_line.h"

#include <cstdint>
#include <string_view>

#include "console/io_result.h"
#include "platform/os.h"
#include "runtime/language.h"
#include "runtime/translations.h"

#ifndef CALCOMB_VERSION
#error "the build sets CALCOMB_VERSION"
#endif

namespace runtime {

namespace {

constexpr std::string_view kVersion = "calcomb " CALCOMB_VERSION "\n";

[[noreturn]] void writeAndExit(std::string_view text) {
  platform::Handle out = platform::standardHandle(platform::StandardStream::output);
  // A write may take only part of the text: after 100 of 300 bytes the loop goes on with the
  // remaining 200. A successful write of 0 bytes counts as failure, or the loop might never end.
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
    // The environment is read here and nowhere else: a run of the dialogue
    // never looks at it.
    if (argument == "--help") writeAndExit(chooseTranslation(readLocaleSettings(), translations()).usage);
    if (argument == "--version") writeAndExit(kVersion);
  }
}

}  // namespace runtime
