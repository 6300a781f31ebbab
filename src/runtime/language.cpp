#include "runtime/language.h"

#include <string_view>

#include "platform/environment.h"

namespace runtime {

namespace {

bool isSet(const char* value) { return value != nullptr && value[0] != '\0'; }

// The locale that holds no translation: the program's first language.
bool isPlainLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

// The first `length` bytes of text, or all of it. Not substr, which may
// throw: its throw would bring the C++ library's shared object into every
// start of the program (bench/startup.sh measures that).
std::string_view prefix(std::string_view text, std::size_t length) {
  return {text.data(), length < text.size() ? length : text.size()};
}

// A locale name's language: what comes before its territory, encoding or
// modifier ("it" of "it_CH.UTF-8@euro"), or before the region of a name
// written the Windows way ("it-IT").
std::string_view languageOf(std::string_view name) { return prefix(name, name.find_first_of("_.@-")); }

const Translation* find(std::span<const Translation> table, std::string_view language) {
  for (const Translation& row : table) {
    if (row.language == language) return &row;
  }
  return nullptr;
}

}  // namespace

LocaleSettings readLocaleSettings() {
  LocaleSettings settings;
  settings.languageList = platform::environmentVariable("LANGUAGE");
  settings.all = platform::environmentVariable("LC_ALL");
  settings.messages = platform::environmentVariable("LC_MESSAGES");
  settings.lang = platform::environmentVariable("LANG");
  if (!isSet(settings.all) && !isSet(settings.messages) && !isSet(settings.lang)) {
    settings.system = platform::userInterfaceLanguage();
  }
  return settings;
}

const Translation& chooseTranslation(const LocaleSettings& settings, std::span<const Translation> table) {
  const char* locale = isSet(settings.all)        ? settings.all
                       : isSet(settings.messages) ? settings.messages
                       : isSet(settings.lang)     ? settings.lang
                                                  : settings.system;
  if (!isSet(locale) || isPlainLocale(locale)) return table.front();
  // LANGUAGE's entries in order; as in gettext, a "C" among them ends the
  // search with the untranslated texts.
  std::string_view list = isSet(settings.languageList) ? settings.languageList : "";
  while (!list.empty()) {
    const std::string_view entry = prefix(list, list.find(':'));
    if (isPlainLocale(entry)) return table.front();
    if (const Translation* row = find(table, languageOf(entry))) return *row;
    list.remove_prefix(entry.size() < list.size() ? entry.size() + 1 : entry.size());
  }
  const Translation* row = find(table, languageOf(locale));
  return row != nullptr ? *row : table.front();
}

}  // namespace runtime
