// The environment as the C library keeps it; Linux has no language of its
// own beyond it.
#include <cstdlib>

#include "platform/environment.h"

namespace platform {

const char* environmentVariable(const char* name) { return std::getenv(name); }

const char* userInterfaceLanguage() { return nullptr; }

}  // namespace platform
