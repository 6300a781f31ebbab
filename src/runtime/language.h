// Which of the program's languages the user asks for, read as gettext reads
// it: the locale is the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty; a "C" or "POSIX" locale speaks the program's first
// language (English), whatever LANGUAGE says; otherwise the first entry of
// LANGUAGE (a list such as "fr:it") whose language the program speaks
// decides, and failing that the locale's own language. Only the names count,
// not whether the system has such a locale installed. Where none of the
// three is set, the system's own language stands in for the locale
// (Windows's UI language), or else "C".
#pragma once

#include <span>

#include "runtime/translations.h"

namespace runtime {

// What the choice reads; each nullptr when not set.
struct LocaleSettings {
  const char* languageList = nullptr;  // LANGUAGE
  const char* all = nullptr;           // LC_ALL
  const char* messages = nullptr;      // LC_MESSAGES
  const char* lang = nullptr;          // LANG
  const char* system = nullptr;        // platform::userInterfaceLanguage(), read when none of the three is set
};

// From the environment, through platform/environment.h.
LocaleSettings readLocaleSettings();

// The row of table to speak from; table's first row when none other fits.
const Translation& chooseTranslation(const LocaleSettings& settings, std::span<const Translation> table);

}  // namespace runtime
