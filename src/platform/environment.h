// What the system says about the user's language: the environment's
// variables and, where the system keeps a language apart from them
// (Windows), that one. Read only when the help is asked for, so that a run
// of the dialogue never pays for it, and never for anything the dialogue
// writes.
#pragma once

namespace platform {

// The value of the environment variable called name, or nullptr when it is
// not set. The text stays valid for the rest of the run.
const char* environmentVariable(const char* name);

// The language of the user's interface as the system's own settings give
// it, apart from the environment: an ISO 639 code ("it", "en"), or nullptr
// where the environment is all there is (Linux, WASI). On Windows, the
// user's UI language.
const char* userInterfaceLanguage();

}  // namespace platform
