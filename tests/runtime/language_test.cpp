// The choice of the help's language from the locale's variables, and the
// table of texts it chooses from.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/language.h"
#include "runtime/translations.h"

namespace {

using runtime::chooseTranslation;
using runtime::LocaleSettings;
using runtime::Translation;

struct LanguageCase {
  LocaleSettings settings;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG, the system's own
  const char* expected;
};

std::string describe(const LocaleSettings& s) {
  auto shown = [](const char* value) { return value ? '"' + std::string(value) + '"' : std::string("unset"); };
  return "LANGUAGE=" + shown(s.languageList) + " LC_ALL=" + shown(s.all) + " LC_MESSAGES=" + shown(s.messages) +
         " LANG=" + shown(s.lang) + " system=" + shown(s.system);
}

TEST(HelpLanguage, FollowsTheLocaleAsGettextDoes) {
  const LanguageCase cases[] = {
      // Nothing set: the "C" locale.
      {{}, "en"},
      // The locale's language, whatever its territory, encoding or modifier.
      {{nullptr, nullptr, nullptr, "it_IT.UTF-8"}, "it"},
      {{nullptr, nullptr, nullptr, "it"}, "it"},
      {{nullptr, nullptr, nullptr, "it_CH.ISO-8859-1"}, "it"},
      {{nullptr, nullptr, nullptr, "it_IT@euro"}, "it"},
      {{nullptr, nullptr, nullptr, "it-IT"}, "it"},
      {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, "en"},
      {{nullptr, nullptr, nullptr, "fr_FR.UTF-8"}, "en"},
      // Only a whole language name counts.
      {{nullptr, nullptr, nullptr, "iu_CA"}, "en"},
      {{nullptr, nullptr, nullptr, "ita_IT"}, "en"},
      // LC_ALL, then LC_MESSAGES, then LANG; an empty one is not set.
      {{nullptr, "C", nullptr, "it_IT.UTF-8"}, "en"},
      {{nullptr, "POSIX", nullptr, "it_IT.UTF-8"}, "en"},
      {{nullptr, "en_US.UTF-8", "it_IT.UTF-8", "it_IT.UTF-8"}, "en"},
      {{nullptr, nullptr, "it_IT.UTF-8", "en_US.UTF-8"}, "it"},
      {{nullptr, nullptr, "en_US.UTF-8", "it_IT.UTF-8"}, "en"},
      {{nullptr, "", "", "it_IT.UTF-8"}, "it"},
      {{nullptr, "it_IT.UTF-8", "C", "C"}, "it"},
      // LANGUAGE first, unless the locale is "C" or "POSIX"; the first of
      // its entries that the program speaks decides, and a "C" among them
      // means English.
      {{"it", nullptr, nullptr, "en_US.UTF-8"}, "it"},
      {{"it_IT", nullptr, nullptr, "en_US.UTF-8"}, "it"},
      {{"it", nullptr, nullptr, nullptr}, "en"},
      {{"it", "C", nullptr, "it_IT.UTF-8"}, "en"},
      {{"it", nullptr, nullptr, "POSIX"}, "en"},
      {{"it", nullptr, nullptr, "C.UTF-8"}, "it"},
      {{"fr:it:en", nullptr, nullptr, "en_US.UTF-8"}, "it"},
      {{"en:it", nullptr, nullptr, "it_IT.UTF-8"}, "en"},
      {{"fr:de", nullptr, nullptr, "it_IT.UTF-8"}, "it"},
      {{"C:it", nullptr, nullptr, "it_IT.UTF-8"}, "en"},
      {{"::it", nullptr, nullptr, "en_US.UTF-8"}, "it"},
      {{"", nullptr, nullptr, "it_IT.UTF-8"}, "it"},
      // The system's own language (Windows's UI language) stands in for the
      // locale where none of the three is set, and only there.
      {{nullptr, nullptr, nullptr, nullptr, "it"}, "it"},
      {{nullptr, nullptr, nullptr, "en_US.UTF-8", "it"}, "en"},
      {{nullptr, nullptr, nullptr, "", "it"}, "it"},
      {{"it", nullptr, nullptr, nullptr, "en"}, "it"},
      {{"en", nullptr, nullptr, nullptr, "it"}, "en"},
  };
  for (const LanguageCase& c : cases) {
    EXPECT_EQ(chooseTranslation(c.settings, runtime::translations()).language, c.expected) << describe(c.settings);
  }
}

TEST(HelpLanguage, AThirdLanguageIsOneMoreRow) {
  const Translation table[] = {{"en", "English"}, {"it", "Italiano"}, {"de", "Deutsch"}};
  EXPECT_EQ(chooseTranslation({nullptr, nullptr, nullptr, "de_AT.UTF-8"}, table).usage, "Deutsch");
  EXPECT_EQ(chooseTranslation({"de:it", nullptr, nullptr, "it_IT.UTF-8"}, table).usage, "Deutsch");
  EXPECT_EQ(chooseTranslation({"fr:it", nullptr, nullptr, "de_DE.UTF-8"}, table).usage, "Italiano");
  EXPECT_EQ(chooseTranslation({nullptr, nullptr, nullptr, "fr_FR.UTF-8"}, table).usage, "English");
}

// Every text is written in printable ASCII, lines within 79 columns: the
// program converts no character set, so an accented letter would show as
// something else on a console of another code page. Each quotes the exit
// prompt on one line, as the dialogue writes it.
TEST(HelpLanguage, EveryTextIsPlainAscii) {
  ASSERT_EQ(runtime::translations().front().language, "en");
  for (const Translation& row : runtime::translations()) {
    std::size_t column = 0;
    for (char c : row.usage) {
      const bool printable = c >= ' ' && c <= '~';
      EXPECT_TRUE(printable || c == '\n') << row.language << ": byte " << int(static_cast<unsigned char>(c));
      column = c == '\n' ? 0 : column + 1;
      EXPECT_LE(column, 79u) << row.language;
    }
    EXPECT_TRUE(row.usage.ends_with("man calcomb\n")) << row.language;
    EXPECT_NE(row.usage.find("\"Premi 5 per uscire dal programma\""), std::string_view::npos) << row.language;
  }
}

}  // namespace
