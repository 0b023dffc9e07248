#pragma once
// The language of the windows. The Japanese texts are the programs' own;
// English is a translation chosen by the locale. Captions (buttons, labels,
// titles) are translated by the Qt catalogues, with their Japanese as the
// source; messages come from the message table by id. Only what is shown is
// translated: texts written into files (log messages, stored values) never
// pass through here.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/message.h"

class QTranslator;

namespace quill::gui {

// The windows' code names the language as gui::Language.
using quill::Language;

// The catalogues of one language, installed into the application for as long
// as this object lives, and the language in which messages are shown meanwhile.
// English: the shared catalogue and the program's own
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
  Language previous_;
  bool complete_ = true;
  std::vector<std::unique_ptr<QTranslator>> installed_;
};

// The language of the Translations alive now; Japanese without one.
Language ShownLanguage();

// One caption by its Japanese source.
QString Tr(const char* japanese);
// A message in the shown language.
QString Tr(const Message& message);

}  // namespace quill::gui
