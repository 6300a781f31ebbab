// The locale end to end: --help speaks the language that the environment
// asks for, and nothing else the program writes changes with it. Run
// against every build: natively, under qemu, under Node and under Wine.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/translations.h"
#include "support/process.h"

namespace {

using namespace testing_support;

using Environment = decltype(ProcessSetup::environment);

// The child's environment: the locale's four variables taken out of what the
// test inherits, then the case's own set.
Environment localeEnvironment(const Environment& set) {
  Environment environment = {{"LANGUAGE", std::nullopt},
                             {"LC_ALL", std::nullopt},
                             {"LC_MESSAGES", std::nullopt},
                             {"LANG", std::nullopt}};
  environment.insert(environment.end(), set.begin(), set.end());
  return environment;
}

std::string_view usage(std::string_view language) {
  for (const runtime::Translation& row : runtime::translations()) {
    if (row.language == language) return row.usage;
  }
  ADD_FAILURE() << "no translation " << language;
  return {};
}

// Wine takes a Windows program's UI language from the C library's locale,
// which is there only where it has been generated: for the Wine runs, an
// Italian one is generated (localedef, from Debian's locales) into a folder
// of this test's own, and Wine pointed at it with LOCPATH.
class ItalianLocaleForWine {
 public:
  ItalianLocaleForWine() {
    char folder[] = "/tmp/calcomb-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string command = "localedef -i it_IT -f UTF-8 " + folder_ + "/it_IT.UTF-8 >/dev/null 2>&1";
    // Its status does not say whether the locale was made (a warning alone
    // gives 1): made() looks for the files instead.
    const int status = std::system(command.c_str());
    static_cast<void>(status);
  }
  ~ItalianLocaleForWine() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  bool made() const {
    struct stat status;
    return !folder_.empty() && stat((folder_ + "/it_IT.UTF-8/LC_MESSAGES").c_str(), &status) == 0;
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

struct HelpCase {
  Environment set;
  const char* language;  // what the help should speak
};

TEST(Locale, HelpSpeaksTheLanguageTheEnvironmentAsksFor) {
  // LANGUAGE alone, in no locale: gettext takes the "C" locale and ignores
  // it; a Windows program's locale is the user's UI language instead (Wine's
  // "en-US" here), and LANGUAGE then counts.
  const char* languageAlone = targetIsWindows() ? "it" : "en";
  const HelpCase cases[] = {
      {{{"LANG", "it_IT.UTF-8"}}, "it"},
      {{{"LC_ALL", "C"}, {"LANG", "it_IT.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "it_IT.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "it"},
      {{{"LANGUAGE", "it"}, {"LANG", "en_US.UTF-8"}}, "it"},
      {{}, "en"},
      {{{"LC_ALL", "it_CH.ISO-8859-1"}, {"LANG", "en_US.UTF-8"}}, "it"},
      {{{"LANGUAGE", "it"}, {"LC_ALL", "POSIX"}, {"LANG", "it_IT.UTF-8"}}, "en"},
      {{{"LANGUAGE", "fr:it"}, {"LANG", "de_DE.UTF-8"}}, "it"},
      {{{"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LANGUAGE", "it"}}, languageAlone},
  };
  for (const HelpCase& c : cases) {
    ProcessSetup setup;
    setup.arguments = {"--help"};
    setup.environment = localeEnvironment(c.set);
    ChildResult run = runProgram(setup);
    std::string shown;
    for (const auto& [name, value] : c.set) shown += name + "=" + *value + " ";
    EXPECT_EQ(run.output, usage(c.language)) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
  }
}

// --version names the program alike in every language.
TEST(Locale, VersionIsTheSameInEveryLocale) {
  ProcessSetup setup;
  setup.arguments = {"--version"};
  setup.environment = localeEnvironment({{"LC_ALL", "C"}});
  const ChildResult english = runProgram(setup);
  setup.environment = localeEnvironment({{"LANGUAGE", "it"}, {"LANG", "it_IT.UTF-8"}});
  const ChildResult italian = runProgram(setup);
  EXPECT_TRUE(english.output.starts_with("calcomb ")) << english.output;
  EXPECT_EQ(italian.output, english.output);
  EXPECT_EQ(italian.exitCode, 0);
}

// Where none of the variables is set, a Windows program speaks the user's
// UI language: Wine started in an Italian locale, the program started by
// Wine's cmd with LANG taken out again.
TEST(Locale, WindowsHelpFollowsTheUiLanguage) {
  if (!targetIsWindows()) GTEST_SKIP() << "only Windows has a language apart from the environment";
  ItalianLocaleForWine locale;
  ASSERT_TRUE(locale.made()) << "localedef could not make it_IT.UTF-8 (apt-get install locales)";
  std::string windowsPath = "Z:" + calcombPath();
  for (char& c : windowsPath) c = c == '/' ? '\\' : c;
  ProcessSetup setup;
  setup.program = "cmd";
  setup.arguments = {"/c", "set LANG=&& " + windowsPath + " --help"};
  setup.environment = localeEnvironment({{"LOCPATH", locale.folder()}, {"LANG", "it_IT.UTF-8"}});
  ChildResult run = runProgram(setup);
  EXPECT_EQ(run.output, usage("it"));
  EXPECT_EQ(run.exitCode, 0);
}

// The dialogue, its results and its reports: the same bytes in every
// locale, on a session of each calculation, an overflow and a bad number.
TEST(Locale, DialogueIsTheSameBytesInEveryLocale) {
  ItalianLocaleForWine locale;
  Environment italian = {{"LANG", "it_IT.UTF-8"}, {"LANGUAGE", "it"}};
  Environment italianAll = {{"LC_ALL", "it_IT.UTF-8"}};
  if (targetIsWindows()) {
    ASSERT_TRUE(locale.made()) << "localedef could not make it_IT.UTF-8 (apt-get install locales)";
    italian.push_back({"LOCPATH", locale.folder()});
    italianAll.push_back({"LOCPATH", locale.folder()});
  }
  const struct {
    const char* input;
    int exitCode;
  } sessions[] = {{"1\n5 3\n5\n", 0}, {"2\n5 3\n5\n", 0}, {"3\n20\n5\n", 0}, {"4\n52 5\n5\n", 0},
                  {"3\n171\n", 205},  {"1\n5 x\n", 106}};
  for (const auto& session : sessions) {
    ProcessSetup setup;
    setup.inputBytes = session.input;
    setup.environment = localeEnvironment({{"LC_ALL", "C"}});
    const ChildResult inC = runProgram(setup);
    setup.environment = localeEnvironment(italian);
    const ChildResult inItalian = runProgram(setup);
    setup.environment = localeEnvironment(italianAll);
    const ChildResult inItalianAll = runProgram(setup);
    EXPECT_TRUE(inC.output.starts_with(menuText())) << session.input;
    EXPECT_EQ(inC.exitCode, session.exitCode) << session.input;
    EXPECT_EQ(inItalian.output, inC.output) << session.input;
    EXPECT_EQ(inItalian.exitCode, inC.exitCode) << session.input;
    EXPECT_EQ(inItalianAll.output, inC.output) << session.input;
  }
}

}  // namespace
