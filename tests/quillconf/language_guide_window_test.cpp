// The language guides against the editor's window: each names the controls
// as its language's window shows them, and what they say about the editor
// (the preview, the messages, pasting a recipe, saving a refused row) is what
// the window does, in both languages.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "editor_fixture.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "gui/translation.h"
#include "support/language_guide.h"

using namespace quill;
using namespace quill::testing;

namespace {

// Guides() holds the English guide first and the Japanese one second. The paste test takes index 0
// directly and relies on the same order.
const Guide& GuideOf(gui::Language language) { return Guides()[language == gui::Language::English ? 0 : 1]; }

QString TextOf(gui::Language language) { return QString::fromStdString(GuideText(GuideOf(language))); }

// The guide's text with each run of blanks and line ends as one blank.
QString Flowing(gui::Language language) { return TextOf(language).simplified(); }

// What the guide writes in bold: the controls it names.
QStringList Bold(gui::Language language) {
  QStringList spans;
  // The lazy match ends at the nearest closing asterisks, so two bold words in a sentence give two
  // spans and not one long one. Compiled once and kept for later calls.
  static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
  // Searches the flowed text, because a bold name may be broken over two lines in the guide and
  // would then not equal its caption.
  for (auto m = bold.globalMatch(Flowing(language)); m.hasNext();) spans << m.next().captured(1);
  return spans;
}

// Every caption of the window, both pages, with the controls that carry it.
QMap<QString, QSet<QString>> Captions(gui::Language language) {
  // Must exist before the editor is built, so that the window takes its texts in this language.
  gui::Translations translations(language, QStringLiteral("quillconf"));
  Editor e(Editor::Texts::Translated);
  // Maps to a set because several controls may share a caption, such as the same button text on
  // both pages.
  QMap<QString, QSet<QString>> captions;
  // findChildren searches the whole widget tree and also returns widgets that are not visible, so
  // controls on the page behind are included.
  for (QWidget* w : e.window().findChildren<QWidget*>()) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) captions[button->text()].insert(w->objectName());
    if (auto* label = qobject_cast<QLabel*>(w)) captions[label->text()].insert(w->objectName());
  }
  return captions;
}

// Kana, kanji and Japanese punctuation lie from U+3000 up, and so do the half-width katakana of
// captions such as ﾍﾟｰｽﾄ, from U+FF66. Latin letters and digits lie below.
bool IsJapanese(QChar c) { return c.unicode() >= 0x3000; }

}  // namespace

class LanguageGuideWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void eachGuideNamesTheControlsAsItsWindowShowsThem() {
    // Builds one window per language in turn. Each is gone before the next is made, so the two
    // translations are not active together.
    const QMap<gui::Language, QMap<QString, QSet<QString>>> captionsOf{
        {gui::Language::Japanese, Captions(gui::Language::Japanese)},
        {gui::Language::English, Captions(gui::Language::English)}};
    QMap<gui::Language, QSet<QString>> named;  // the controls each guide names
    for (gui::Language language : {gui::Language::Japanese, gui::Language::English}) {
      const auto& captions = captionsOf[language];
      const QStringList bold = Bold(language);
      // Guards the loop below, which would pass without checking anything if the pattern found no
      // bold text.
      QVERIFY2(bold.size() > 10, "the guide names the controls in bold");
      for (const QString& caption : bold) {
        QVERIFY2(captions.contains(caption), qPrintable(caption + " is no caption of the window"));
        // Collects object names, which do not change with the language. That makes the two guides
        // comparable although their captions differ.
        named[language] += captions[caption];
      }
    }
    // Fails when one guide names a control that the other leaves out, even if both use correct
    // captions.
    QCOMPARE(named[gui::Language::English], named[gui::Language::Japanese]);

    // The English guide names no control in Japanese, not even outside bold.
    const QString english = TextOf(gui::Language::English);
    for (const QString& caption : captionsOf[gui::Language::Japanese].keys()) {
      // The empty check must come first, since caption[0] needs a character. Captions that start
      // with a Latin letter or a digit may rightly stand in the English guide.
      if (caption.isEmpty() || !IsJapanese(caption[0])) continue;
      // Goes on one character after each hit, so overlapping occurrences are looked at as well.
      for (qsizetype at = english.indexOf(caption); at >= 0; at = english.indexOf(caption, at + 1)) {
        // A caption counts only when no Japanese character touches it. For example, 保存 between
        // blanks is a hit, while the same two characters inside a longer Japanese word or message
        // are not. The position checks keep the neighbour lookups inside the text.
        const bool alone = (at == 0 || !IsJapanese(english[at - 1])) &&
                           (at + caption.size() >= english.size() || !IsJapanese(english[at + caption.size()]));
        QVERIFY2(!alone, qPrintable(caption + " stands in the English guide"));
      }
    }
  }

  void thePreviewLeavesOutWhatTheGuideSays_data() {
    // Each row joins a setup (names, folder, files) with the expected preview and with the
    // sentence in both guides that claims it. Text and behaviour are thus checked together.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("japanese");
    // a.bak is left out by the name from the settings. setup.exe matches no name given here, so a
    // built-in one must leave it out.
    QTest::newRow("the built-in names and lower-case names beginning with *")
        << QStringList{"*.bak"} << "f" << QStringList{"a.bak", "d.txt", "setup.exe"} << "/d.txt"
        << "So the built-in names, and your names that begin with `*` and are written in lower case (`*.bak`), leave "
           "out the files they protect;"
        << "ですから、組み込みの名前と、`*` で始まり小文字で書いたあなたの名前（`*.bak`）は、守るファイルを一覧から外します。";
    // Both names would fit a file if case and form were ignored, yet both files stay in the list.
    QTest::newRow("a name without a leading * or with capitals leaves nothing out")
        << QStringList{"readme.txt", "*.BAK"} << "f" << QStringList{"readme.txt", "b.bak"} << "/b.bak | /readme.txt"
        << "a name without a leading `*` (`readme.txt`), or one with capital letters (`*.BAK`), leaves nothing out, "
           "although the run protects those files;"
        << "`*` で始まらない名前（`readme.txt`）や大文字を含む名前（`*.BAK`）は、実行ではそのファイルを守りますが、一覧からは何も外しません。";
    // Neither file name contains keep, only the folder name keepsakes does. An empty list
    // therefore shows that the pattern was matched against the path.
    QTest::newRow("a name that matches the folder's path leaves out every file")
        << QStringList{"*keep*"} << "keepsakes" << QStringList{"a.txt", "b.txt"} << ""
        << "and a name such as `*keep*` leaves out every file whose folder's path contains `keep`."
        << "`*keep*` のような名前は、フォルダのパスに `keep` を含むファイルをすべて外します。";
  }

  void thePreviewLeavesOutWhatTheGuideSays() {
    QFETCH(QStringList, names);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QString, rows);
    QFETCH(QString, english);
    QFETCH(QString, japanese);
    // The guide's sentence is checked first. Whoever rewords it has to come back to this test and
    // see whether the behaviour still fits.
    QVERIFY(Flowing(gui::Language::English).contains(english));
    QVERIFY(Flowing(gui::Language::Japanese).contains(japanese));

    TempDir temp;
    const std::string root = temp / folder.toStdString();
    // Only names matter to the preview here, so the files can be empty.
    for (const QString& name : files) WriteFile(root + "/" + name.toStdString(), "");
    Editor e;
    // The protected name is the setting's key and the value stays empty. The settings are written
    // before Open, so the editor starts with them.
    for (const QString& name : names) e.store().WriteSetting("Quillsweep", "NonFilenames", name.toStdString(), "");
    // The program takes each file with * and deletes that list, so a file missing from the preview
    // was left out by a protected name.
    e.WriteCodeFile(Entry(kKindFolder, Folder(root, {{kGetFile, "1, \"*\""}, {kDelete, "1"}})));
    QVERIFY(e.Open());
    e.Click("comView");
    // Rows show the path from the folder on, so f/d.txt appears as /d.txt.
    QCOMPARE(Joined(e.Rows("lstFiles")), rows);
  }

  void theMessagesAreTheOnesTheGuideQuotes_data() {
    QTest::addColumn<gui::Language>("language");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("shown");
    // KillLeft with -1 is a row the parser accepts but that fails when carried out, so the message
    // has a general sentence and then the error's text. Getfle in the later rows is refused by the
    // parser, and there the message starts with the row itself.
    QTest::newRow("Japanese error")
        << gui::Language::Japanese << "KillLeft 1, -1"
        << "**参照** は「文字列が不正です。ファイルを抽出できませんでした。」と、その下にログに記録されるとおりのエラーのテキストを表示し、"
        << "文字列が不正です。ファイルを抽出できませんでした。\r\n\r\nプロシージャの呼び出し、または引数が不正です。";
    QTest::newRow("English error")
        << gui::Language::English << "KillLeft 1, -1"
        << R"(**Preview** shows "A text is invalid. The files could not be listed." and below it the error's text as the log records it)"
        << "A text is invalid. The files could not be listed.\r\n\r\nInvalid procedure call or argument.";
    QTest::newRow("Japanese refused row")
        << gui::Language::Japanese << "Getfle 1"
        << "**保存** と **参照** はその行と「このコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。」を表示します。"
        << "Getfle 1\r\n\r\nこのコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。";
    QTest::newRow("English refused row")
        << gui::Language::English << "Getfle 1"
        << R"(**Save** and **Preview** show the row and "This code cannot be parsed. Please correct it. If the cause is unclear, please contact the author.")"
        << "Getfle 1\r\n\r\nThis code cannot be parsed. Please correct it. If the cause is unclear, please contact the author.";
  }

  // The preview shows the message the guide quotes, in the window's language.
  void theMessagesAreTheOnesTheGuideQuotes() {
    QFETCH(gui::Language, language);
    QFETCH(QString, program);
    QFETCH(QString, quote);
    QFETCH(QString, shown);
    QVERIFY(Flowing(language).contains(quote));
    // Declared before the editor so that the window and its messages are in the language of the
    // quote.
    gui::Translations translations(language, QStringLiteral("quillconf"));
    TempDir root;
    WriteFile(root / "a.tmp", "");
    Editor e(Editor::Texts::Translated);
    // The folder starts with no program of its own, because the rows under test arrive by pasting.
    e.WriteCodeFile(Entry(kKindFolder, Folder(root.path())));
    QVERIFY(e.Open());
    // Rows are separated by CR here, whereas the recipe test uses LF. The row under test stands
    // between the one that fills list 1 and the one that deletes it.
    QGuiApplication::clipboard()->setText("GetFile 1, \"*.tmp\"\r" + program + "\rDelete 1\r");
    e.Click("comPeast");
    // Forgets whatever pasting may have shown, so the first message after the next click is the
    // preview's.
    e.ui().Clear();
    e.Click("comView");
    // Checked before the first message is read, since indexing an empty list would be undefined.
    QVERIFY(!e.ui().shown().empty());
    QCOMPARE(QString::fromStdString(e.ui().shown()[0].text), shown);
  }

  // What the preview and the count say of a folder that is gone, and of a file two lists hold.
  void thePreviewSaysWhatTheRunLogs() {
    QVERIFY(Flowing(gui::Language::English)
                .contains("A file that two lists hand over is listed once, since the run deletes it once. For a folder "
                          "that does not exist, both show \"The folder cannot be found\", the error that the log records "
                          "for it."));
    QVERIFY(Flowing(gui::Language::Japanese)
                .contains("2 つのリストが渡したファイルは、実行では 1 度だけ削除されるので、1 度だけ一覧にします。存在しないフォルダで"
                          "は、どちらもログがそのフォルダに記録するエラー「ﾌｫﾙﾀﾞを発見できません」を表示します。"));
    // Both languages go through the same steps, each with its own editor and temp folder, so
    // nothing carries over from the first pass.
    for (gui::Language language : {gui::Language::Japanese, gui::Language::English}) {
      gui::Translations translations(language, QStringLiteral("quillconf"));
      TempDir root;
      WriteFile(root / "a.tmp", "");
      Editor e(Editor::Texts::Translated);
      // a.tmp fits both * and *.tmp, so lists 1 and 2 each hold it and both are deleted, yet one
      // row is expected. The second folder, gone, is never created.
      e.WriteCodeFile(Entry(kKindFolder, Folder(root.path(), {{kGetFile, "1, \"*\""}, {kGetFile, "2, \"*.tmp\""},
                                                              {kDelete, "1"}, {kDelete, "2"}})) +
                      Entry(kKindFolder, Folder(root / "gone")));
      QVERIFY(e.Open());
      e.Click("comView");
      QCOMPARE(Joined(e.Rows("lstFiles")), QString("/a.tmp"));
      e.ui().Clear();
      // Row 1 is the missing folder. Messages are cleared again after the move, so what is read
      // below comes from the preview and not from changing the selection.
      e.List("lstFolder")->setCurrentRow(1);
      e.ui().Clear();
      e.Click("comView");
      // The Japanese text is in half-width katakana, exactly as the guide quotes it. Full-width
      // letters would not compare equal.
      const QString gone = language == gui::Language::English ? "The folder cannot be found" : "ﾌｫﾙﾀﾞを発見できません";
      QCOMPARE(QString::fromStdString(e.ui().shown().at(0).text), gone);
    }
  }

  void thePreviewRecordsFirstSeenDates() {
    for (const auto& [language, quote] :
         {std::pair{gui::Language::English, "**Preview** records first-seen dates too; `Quillrun --dry-run` does not."},
          std::pair{gui::Language::Japanese, "**参照** も初回確認日を記録しますが、`Quillrun --dry-run` は記録しません。"}})
      QVERIFY(Flowing(language).contains(QString::fromUtf8(quote)));
    TempDir root;
    WriteFile(root / "a.tmp", "");
    Editor e;
    // The program selects by date between filling the list and deleting it. No run takes place in
    // this test, so the preview alone must write the record.
    e.WriteCodeFile(Entry(kKindFolder, Folder(root.path(), {{kGetFile, "1, \"*.tmp\""}, {kSelectDateI, "1, 0"},
                                                            {kDelete, "1"}})));
    QVERIFY(e.Open());
    e.Click("comView");
    QVERIFY(Exists(e.Path("SaveDate.lst")));
    // The record must hold the file's full path, not merely exist.
    QVERIFY(ReadFile(e.Path("SaveDate.lst")).find(root / "a.tmp") != std::string::npos);
  }

  // A recipe copied from the guide is Linux text: lines end with LF.
  void aRecipeCopiedFromTheGuidePastesAsRows() {
    QVERIFY(Flowing(gui::Language::English)
                .contains("Copy its lines and press **Paste** on the folder's program: each line becomes a row."));
    QVERIFY(Flowing(gui::Language::Japanese)
                .contains("行をコピーして、フォルダのプログラムで **ﾍﾟｰｽﾄ** を押すと、各行がそれぞれ 1 行になります。"));
    // Takes the second code block of the English guide. Adding or moving a block before it changes
    // which recipe is tested.
    const auto recipe = CodeBlocks(GuideText(Guides()[0]))[1];
    QStringList lines;
    for (const auto& line : recipe.lines) lines << QString::fromStdString(line);
    TempDir root;
    Editor e;
    e.WriteCodeFile(Entry(kKindFolder, Folder(root.path())));
    QVERIFY(e.Open());
    // The text ends with a line end, as copied lines do. That last LF must not produce an extra
    // empty row.
    QGuiApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
    // The clipboard was filled after the window opened, so the button has to follow the
    // clipboard's content and not just its state at opening.
    QVERIFY(e.Button("comPeast")->isEnabled());
    e.Click("comPeast");
    // The folder began without rows, so equality shows that each line became one row, in order and
    // unchanged.
    QCOMPARE(e.Rows("lstCode"), recipe.lines);
  }

  // Saving a refused row writes nothing and keeps every row as typed.
  void aRefusedRowIsNeverSaved() {
    QVERIFY(Flowing(gui::Language::English)
                .contains("**Save** writes nothing and keeps your rows as you typed them, with the refused row selected."));
    QVERIFY(Flowing(gui::Language::Japanese)
                .contains("**保存** は何も書き込まず、入力した行をそのまま残して、受け付けられなかった行を選択します。"));
    TempDir root;
    Editor e;
    e.WriteCodeFile(Entry(kKindFolder, Folder(root.path(), {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}})));
    QVERIFY(e.Open());
    // The file as it stands before the edit, compared again after the refused save.
    const std::string stored = e.CodeFile();
    // The text is supplied before the click, so that it is ready when the button's handler asks
    // for it.
    e.ui().Type("Getfle 1");
    e.Click("comAddCode");
    const std::vector<std::string> typed = e.Rows("lstCode");
    // The row's place is searched for and not assumed. If the row was not added, the search gives
    // the list's size, which the next check rejects.
    const int refused = static_cast<int>(std::find(typed.begin(), typed.end(), "Getfle 1") - typed.begin());
    QVERIFY(refused < static_cast<int>(typed.size()));
    // Messages from adding the row are dropped, so the check after saving can be met only by a
    // message from the save itself.
    e.ui().Clear();
    e.Click("comSave");
    QVERIFY(!e.ui().shown().empty());  // the parser's message
    QCOMPARE(e.CodeFile(), stored);
    // The good rows are compared too: a refused save must not reformat, reorder or drop any of
    // them.
    QCOMPARE(e.Rows("lstCode"), typed);
    QCOMPARE(e.List("lstCode")->currentRow(), refused);
    // In a Qt list the current row and the selected row are separate states, so both are checked.
    QVERIFY(e.List("lstCode")->item(refused)->isSelected());
    // The edit is still unsaved, so saving must remain possible once the row is corrected.
    QVERIFY(e.Button("comSave")->isEnabled());
  }
};

QTEST_MAIN(LanguageGuideWindowTest)
#include "language_guide_window_test.moc"
