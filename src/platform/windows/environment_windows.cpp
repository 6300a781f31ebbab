// The environment as the C library keeps it, and the user's UI language,
// which a Windows user sets in the system's settings rather than in the
// environment.
#include <windows.h>

#include <cstdlib>

#include "platform/environment.h"

namespace platform {

const char* environmentVariable(const char* name) { return std::getenv(name); }

const char* userInterfaceLanguage() {
  // ISO 639 names take at most nine characters with their NUL.
  static char code[9];
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME, code, sizeof code) == 0) return nullptr;
  return code;
}

}  // namespace platform
