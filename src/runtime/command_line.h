// The two arguments the program answers, --help and --version; every other
// argument is ignored, so that scripts that pass some keep working.
#pragma once

namespace runtime {

// Writes the usage text, in the language the environment asks for
// (runtime/language.h), or the version to standard output and ends the
// process (0, or 101 when the text cannot be written) if an argument asks for
// one; returns otherwise.
void answerCommandLine(int argc, const char* const* argv);

}  // namespace runtime
