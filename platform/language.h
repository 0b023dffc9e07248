#pragma once
// The language a person reads: the windows, the message boxes, the
// notification and the terminal all follow it. Japanese is the programs' own;
// English is chosen by the environment. Texts written into files (the log,
// the store) are always Japanese, whatever is chosen here.
#include <functional>

namespace quill {

enum class Language { Japanese, English };

// QUILLSWEEP_LANG when set; otherwise the first entry of LANGUAGE that names
// Japanese or English, then the first of LC_ALL, LC_MESSAGES, LANG that is
// set. English when that starts with "en", Japanese otherwise (also for "C").
// variable returns a variable's value or null when it is unset.
Language ChooseLanguage(const std::function<const char*(const char*)>& variable);
Language ChooseLanguageFromEnvironment();

}  // namespace quill
