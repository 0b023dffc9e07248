/*
 * Picks the language by asking environment variables in a fixed order and stopping at the first
 * one that decides. All reading goes through the variable callback, so the rules can run on any
 * set of values; ChooseLanguageFromEnvironment passes getenv. Null and empty both count as unset.
 */
#include "platform/language.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quill {

namespace {
bool StartsWithEnglish(std::string_view value) { return value.substr(0, 2) == "en"; }
}  // namespace

Language ChooseLanguage(const std::function<const char*(const char*)>& variable) {
  auto value = [&](const char* name) -> std::string_view {
    const char* v = variable(name);
    return v ? std::string_view(v) : std::string_view();
  };
  if (std::string_view own = value("QUILLSWEEP_LANG"); !own.empty()) {
    return StartsWithEnglish(own) ? Language::English : Language::Japanese;
  }
  // LANGUAGE is a list in the user's order of preference.
  std::string_view list = value("LANGUAGE");
  while (!list.empty()) {
    const std::string_view entry = list.substr(0, list.find(':'));
    if (StartsWithEnglish(entry)) return Language::English;
    if (entry.substr(0, 2) == "ja") return Language::Japanese;
    // Drops the entry with its colon: "fr:en" leaves "en". The last entry has no colon, so the
    // clamp keeps remove_prefix within the list.
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::string_view v = value(name); !v.empty()) {
      return StartsWithEnglish(v) ? Language::English : Language::Japanese;
    }
  }
  return Language::Japanese;
}

Language ChooseLanguageFromEnvironment() {
  return ChooseLanguage([](const char* name) { return std::getenv(name); });
}

}  // namespace quill
