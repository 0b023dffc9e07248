// The editor in both languages: one session that reaches every caption,
// message, question, input box and warning of both pages, run once in
// Japanese and once in English. Every line shown must come from the language's
// catalogue (or be data the test put there: a path, a code row, a number).
#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include "editor_fixture.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "gui/translation.h"
#include "quillconf/language_help.h"

using namespace quill;
using namespace quill::testing;

namespace {

// The sources (Japanese) or translations (English) of the editor's catalogues,
// and the message table's texts in the language, line by line.
QSet<QString> Catalogue(quill::Language language) {
  QSet<QString> texts;
  for (const MessageRow& row : kMessageTable) {
    const std::string_view text = language == quill::Language::English ? row.english : row.japanese;
    for (const QString& line : QString::fromUtf8(text.data(), qsizetype(text.size())).split(QStringLiteral("\r\n")))
      texts.insert(line);
  }
  for (const char* file : {"/gui/translations/quillsweep_en.ts", "/quillconf/translations/quillconf_en.ts"}) {
    QFile ts(QStringLiteral(QUILL_SOURCE_DIR) + QString::fromUtf8(file));
    if (!ts.open(QIODevice::ReadOnly)) qFatal("cannot read %s", file);
    QXmlStreamReader xml(&ts);
    const QString wanted = language == quill::Language::English ? QStringLiteral("translation") : QStringLiteral("source");
    while (xml.readNextStartElement() || !xml.atEnd()) {
      if (xml.isStartElement() && xml.name() == wanted) texts.insert(xml.readElementText());
      else xml.readNext();
    }
  }
  return texts;
}

// A line is known when the catalogue holds it, holds it as a pattern whose
// %n stand for variable parts, or the test itself wrote it.
bool Known(const QString& line, const QSet<QString>& catalogue, const QSet<QString>& data) {
  if (line.isEmpty() || catalogue.contains(line) || data.contains(line)) return true;
  static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
  for (const QString& entry : catalogue) {
    if (!entry.contains(placeholder)) continue;
    QStringList parts;
    for (const QString& part : entry.split(placeholder)) parts << QRegularExpression::escape(part);
    const QRegularExpression pattern(QStringLiteral("^") + parts.join(QStringLiteral(".*")) + QStringLiteral("$"));
    if (pattern.match(line).hasMatch()) return true;
  }
  return false;
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

  // Everything a user of the window sees as text, besides the rows of lists.
  static QStringList VisibleTexts(QWidget* window) {
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
      // The value labels show numbers only.
      if (auto* label = qobject_cast<QLabel*>(w); label && !w->objectName().startsWith(QStringLiteral("lbValue"))) {
        texts << label->text();
      }
      if (!w->accessibleName().isEmpty()) texts << w->accessibleName();
    }
    return texts;
  }

 private slots:
  void everyTextFromTheCatalogue_data() {
    QTest::addColumn<quill::Language>("language");
    QTest::newRow("Japanese") << quill::Language::Japanese;
    QTest::newRow("English") << quill::Language::English;
  }

  void everyTextFromTheCatalogue() {
    QFETCH(quill::Language, language);
    gui::Translations translations(language, QStringLiteral("quillconf"));
    const QSet<QString> catalogue = Catalogue(language);

    Editor e(Editor::Texts::Translated);
    TempDir folders;
    MakeDirs(folders / "real");
    WriteFile(folders / "real/a.tmp", "x");
    const std::string missing = folders / "gone";
    e.WriteCodeFile(Entry(kKindFolder, Folder(missing)) +
                    Entry(kKindFolder, Folder(folders / "real", {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}})));
    e.store().WriteSetting("Quillsweep", "NonFilenames", "*.bak", "kept");
    const QSet<QString> data = {QString::fromStdString(folders / "real"), QString::fromStdString(missing),
                                QStringLiteral("*.bak"), QStringLiteral("Getfle 1")};

    // The missing folder sorts first and is shown with its warning.
    QVERIFY(e.Open());
    // Every option's warning, answered No.
    for (int i = 0; i < 4; ++i) {
      e.ui().AnswerNo();
      e.Option(i)->click();
    }
    e.Click("comView");  // nothing found in a missing folder
    e.List("lstFolder")->setCurrentRow(1);
    e.Click("comView");
    e.Click("comCount");
    e.ui().Type("GetFle 1");
    e.Click("comAddCode");
    e.Click("comSave");  // the misspelt row is refused
    e.SelectCode({0}, 0);
    e.ui().Type("Delete 1");
    e.Click("comRetake");
    e.ui().AnswerYes();
    e.Click("comCancel");
    e.ui().Pick("");
    e.Click("comAdd");  // refused
    e.ClickPage(1);
    e.ui().Type("");
    e.Click("comAddNon");
    e.List("lstNonFile")->setCurrentRow(0);
    e.ui().AnswerNo();
    e.Click("comDelNon");
    QVERIFY(e.ui().Exhausted());
    QVERIFY(e.ui().shown().size() >= 14);

    LanguageHelp help(&e.window(), language);
    QDialog* guide = help.Open();

    QStringList unknown;
    for (const auto& [kind, text] : e.ui().shown()) {
      // The fake records the picker by its untranslated title; the Qt picker's own test covers it.
      if (kind == ScriptedInteraction::Shown::Picker) continue;
      for (const QString& line : QString::fromStdString(text).split(QStringLiteral("\r\n"))) {
        if (!Known(line, catalogue, data)) unknown << line;
      }
    }
    for (QWidget* window : {static_cast<QWidget*>(&e.window()), static_cast<QWidget*>(guide)}) {
      for (const QString& text : VisibleTexts(window)) {
        // Captions are whole entries, never patterns or data.
        if (!text.isEmpty() && !catalogue.contains(text)) unknown << text;
      }
    }
    unknown.removeDuplicates();
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral("\n"))));
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
