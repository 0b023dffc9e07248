// Which language the environment chooses for the windows, the notification
// and the terminal.
#include "platform/language.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/named_row.h"

namespace quill {
namespace {

struct EnvironmentRow : quilltest::NamedRow {
  // An empty string leaves every variable unset. A value cannot contain a space, since the pairs
  // are split at white space.
  const char* environment;  // NAME=value pairs, space-separated
  Language expected;
};

class ChosenLanguage : public ::testing::TestWithParam<EnvironmentRow> {};

TEST_P(ChosenLanguage, FollowsTheEnvironment) {
  std::map<std::string, std::string> variables;
  std::istringstream pairs(GetParam().environment);
  // Cut at the first '=', so "LANG=en_US.UTF-8" becomes LANG with the value en_US.UTF-8.
  for (std::string pair; pairs >> pair;) variables[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
  // Answers like getenv, with nullptr for an unset name. The pointers stay valid because the map
  // is not changed during the call.
  const Language chosen = ChooseLanguage([&](const char* name) -> const char* {
    auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(chosen, GetParam().expected);
}

// The rows fix the precedence: QUILLSWEEP_LANG beats LANGUAGE, which beats LANG; LC_ALL beats
// LC_MESSAGES, which beats LANG. LC_ALL=C ends the search with Japanese although LC_MESSAGES is
// English, whereas LANGUAGE=de:fr names neither language and leaves the choice to LANG. LANGUAGE
// is a list in which the first known language wins, so de:en gives English. Japanese is the answer
// when nothing decides.
INSTANTIATE_TEST_SUITE_P(
    Environments, ChosenLanguage,
    ::testing::Values(
        EnvironmentRow{{"NothingSet"}, "", Language::Japanese},
        EnvironmentRow{{"LangC"}, "LANG=C", Language::Japanese},
        EnvironmentRow{{"LangJapanese"}, "LANG=ja_JP.UTF-8", Language::Japanese},
        EnvironmentRow{{"LangEnglish"}, "LANG=en_US.UTF-8", Language::English},
        EnvironmentRow{{"LangGerman"}, "LANG=de_DE.UTF-8", Language::Japanese},
        EnvironmentRow{{"LcMessagesOverLang"}, "LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8", Language::English},
        EnvironmentRow{{"LcAllOverLcMessages"}, "LC_ALL=C LC_MESSAGES=en_GB.UTF-8", Language::Japanese},
        EnvironmentRow{{"LanguageOverLang"}, "LANGUAGE=en_GB:ja LANG=ja_JP.UTF-8", Language::English},
        EnvironmentRow{{"LanguagePreferringJapanese"}, "LANGUAGE=ja:en LANG=en_US.UTF-8", Language::Japanese},
        EnvironmentRow{{"LanguageWithEnglishSecond"}, "LANGUAGE=de:en LANG=de_DE.UTF-8", Language::English},
        EnvironmentRow{{"LanguageNamingNeither"}, "LANGUAGE=de:fr LANG=en_US.UTF-8", Language::English},
        EnvironmentRow{{"OwnVariableOverLang"}, "QUILLSWEEP_LANG=en LANG=ja_JP.UTF-8", Language::English},
        EnvironmentRow{{"OwnVariableOverLanguage"}, "QUILLSWEEP_LANG=ja LANGUAGE=en LANG=en_US.UTF-8",
                       Language::Japanese}),
    quilltest::RowName());

}  // namespace
}  // namespace quill
