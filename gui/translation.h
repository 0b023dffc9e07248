#pragma once
// The language of the windows. The Japanese texts are the programs' own and
// the source strings of every catalogue; English is a translation chosen by
// the locale. Only what is shown is translated: texts written into files
// (log messages, stored values) never pass through here.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/interaction.h"

class QTranslator;

namespace quill::gui {

enum class Language { Japanese, English };

// QUILLSWEEP_LANG when set; otherwise the first entry of LANGUAGE that names
// Japanese or English, then the first of LC_ALL, LC_MESSAGES, LANG that is
// set. English when that starts with "en", Japanese otherwise (also for "C").
// variable returns a variable's value or null when it is unset.
Language ChooseLanguage(const std::function<const char*(const char*)>& variable);
Language ChooseLanguageFromEnvironment();

// The catalogues of one language, installed into the application for as long
// as this object lives. English: the shared catalogue and the program's own
// (":/i18n/<program>_en.qm"). Japanese: Qt's own Japanese texts, so that its
// dialogs and the buttons of the boxes speak the same language as the rest.
class Translations {
 public:
  Translations(Language language, const QString& program);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  Language language() const { return language_; }
  // False when a catalogue that the language needs could not be loaded.
  bool complete() const { return complete_; }

 private:
  bool Install(const QString& file, const QString& directory);

  Language language_;
  bool complete_ = true;
  std::vector<std::unique_ptr<QTranslator>> installed_;
};

// One shown text by its Japanese source.
QString Tr(const char* japanese);

// A whole text as the core or a window composed it: looked up whole, else
// line by line, each line whole or as one of the shared patterns with
// variable parts (a path, a version). What no catalogue knows (a folder
// path, a code row, the platform's error text) stays as it is.
std::string TranslateShown(const std::string& text);

// Passes every text through TranslateShown on its way to the user; answers
// and the default text of an input box are left alone.
class TranslatingInteraction : public Interaction {
 public:
  explicit TranslatingInteraction(Interaction& inner) : inner_(inner) {}
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text, MessageIcon icon = MessageIcon::None) override;
  std::string InputBox(const std::string& prompt, const std::string& defaultText) override;
  std::string PickFolder() override;

 private:
  Interaction& inner_;
};

}  // namespace quill::gui
