// The windows in both languages: one session of the editor that reaches
// every caption, message, question, input box and warning of both pages, the
// words of the notification after a run and the history view, each run once
// in Japanese and once in English. Every line shown must come from the
// language's catalogue or the message table (or be data the test put there:
// a path, a code row, a number).
#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QXmlStreamReader>

#include "editor_fixture.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "gui/translation.h"
#include "platform/path_rules.h"
#include "quillconf/history_view.h"
#include "quillconf/language_help.h"
#include "run/run_news.h"
#include "support/log_builder.h"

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
      // A tab bar's scroll buttons are Qt's own, in Qt's own catalogue.
      if (qobject_cast<QTabBar*>(w->parentWidget())) continue;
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

  void notificationAndHistoryFollowTheLanguage_data() { everyTextFromTheCatalogue_data(); }

  // The words of the notification after a run, and everything the history
  // view shows but the day's log, whose stored texts stay as the log holds them.
  void notificationAndHistoryFollowTheLanguage() {
    QFETCH(quill::Language, language);
    gui::Translations translations(language, QStringLiteral("quillconf"));
    const QSet<QString> catalogue = Catalogue(language);
    QStringList unknown;
    auto check = [&](const QString& text, const QSet<QString>& data) {
      if (!Known(text, catalogue, data)) unknown << text;
    };

    LogTally tally;
    tally.filesDeleted = 3;
    tally.filesTrashed = 1;
    tally.bytesFreed = 120;
    tally.filesProtected = 2;
    tally.foldersWithErrors = 1;
    check(QString::fromStdString(NotificationSummary().In(language)), {});
    check(QString::fromStdString(NotificationAction().In(language)), {});
    for (const QString& line : QString::fromStdString(NotificationBody(tally).In(language)).split(u'\n'))
      check(line, {QStringLiteral("120")});

    TempDir dir;
    ManualClock clock{TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 18, 0, 0}))};
    SetClock(&clock);
    auto logOf = [&](int day) { return JoinPath(dir.path(), LogFileName(OleDateFromLocal({2026, 12, day, 9, 0, 0}))); };
    FileRecord freed = File("/tmp/work", "a.tmp", kStatusDone, "削除しました");
    freed.size = 120;
    FileRecord trashed = File("/tmp/work", "b.tmp", kStatusDone, "ごみ箱に移動しました");
    trashed.size = 3000;
    WriteFile(logOf(20), StartEntry() + Entry(freed) + Entry(trashed) + Entry(DoneFolder("/tmp/work")) + Entry(DoneRun()));
    WriteFile(logOf(17), StartEntry() + Entry(freed) + "\x04\x05");
    HistoryView view(dir.path());
    QVERIFY(view.ShowDay(QStringLiteral("2026-12-20")));
    SetClock(nullptr);

    // Days, counts, folders and sizes in units that read the same in both languages are data.
    static const QRegularExpression numbersAndDays(QStringLiteral("^[0-9./ -]*( KB| MB)?$|^/tmp/work$"));
    QStringList shown = VisibleTexts(&view) + view.chart()->AxisLabels();
    for (QTableWidget* table : {view.dayTable(), view.folderTable()}) {
      for (int c = 0; c < table->columnCount(); ++c) shown << table->horizontalHeaderItem(c)->text();
      for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) shown << table->item(r, c)->text();
    }
    for (const QString& text : shown)
      if (!numbersAndDays.match(text).hasMatch()) check(text, {});
    QVERIFY2(shown.contains(gui::Tr(Message(MessageId::SizeInBytes, 120))), qPrintable(shown.join(u'|')));
    QVERIFY2(view.dayLog()->toPlainText().contains(QStringLiteral("ごみ箱に移動しました")),
             qPrintable(view.dayLog()->toPlainText()));

    unknown.removeDuplicates();
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral("\n"))));
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
