/*
 * Keeps the language being shown in one global and ties it, with the Qt catalogues, to the life of
 * a Translations object. Captions are looked up through Qt's installed translators, messages
 * through the global.
 */
#include "gui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quill::gui {

namespace {

constexpr char kContext[] = "Quillsweep";

Language g_shown = Language::Japanese;

}  // namespace

Translations::Translations(Language language, const QString& program) : language_(language), previous_(g_shown) {
  if (language == Language::English) {
    // Qt asks the translator installed last first, so the program's own text wins over the shared
    // one. When the shared catalogue fails to load, the program's is not tried.
    complete_ = Install(QStringLiteral("quillsweep_en"), QStringLiteral(":/i18n")) &&
                Install(program + QStringLiteral("_en"), QStringLiteral(":/i18n"));
  } else {
    complete_ = Install(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
  g_shown = language;
}

Translations::~Translations() {
  // Nested objects must end in reverse order of creation, or the wrong language comes back.
  g_shown = previous_;
  for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
}

bool Translations::Install(const QString& file, const QString& directory) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(file, directory)) return false;
  QCoreApplication::installTranslator(translator.get());
  installed_.push_back(std::move(translator));
  return true;
}

Language ShownLanguage() { return g_shown; }

QString Tr(const char* japanese) { return QCoreApplication::translate(kContext, japanese); }

QString Tr(const Message& message) { return QString::fromStdString(message.In(g_shown)); }

}  // namespace quill::gui
