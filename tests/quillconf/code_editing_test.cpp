// The code rows: selection rule, insert, rewrite, remove, clipboard, restore
// and saving into Code.lst.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "editor_fixture.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/errors.h"
#include "support/fault_injection.h"

using namespace quill;
using namespace quill::testing;

namespace {

// The buttons whose state depends on how many rows are selected. Enabled() lists those that are on
// in this order, so the expected texts follow it as well.
const std::vector<const char*> kRuleButtons = {"comAddCode", "comRetake", "comRemove", "comCopy", "comPeast"};
// Shown below the text of the row that could not be parsed, after an empty line.
const char* const kRefusal = "このコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。";

// An editor showing one existing folder whose program is the given rows
// (stored as comments, so any text comes back unchanged).
struct Loaded {
  // The folder has to exist as long as the editor shows it, so both live in one object.
  Editor e;
  TempDir folder;

  explicit Loaded(const std::vector<std::string>& rows) {
    std::vector<std::pair<int, std::string>> program;
    // A comment is shown with a quote and a blank in front: "a" here is the row "' a" in the
    // lists.
    for (const std::string& row : rows) program.emplace_back(kComment, row);
    // Code.lst must be in place before Open(), which reads it.
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder.path(), program)));
    if (!e.Open()) qFatal("the editor did not open");
  }
  std::vector<std::string> Rows() { return e.Rows("lstCode"); }
};

}  // namespace

class CodeEditingTest : public QObject {
  Q_OBJECT

 private slots:
  void selectionRule_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("nothing selected") << QList<int>{} << "comAddCode comPeast";
    QTest::newRow("one row") << QList<int>{1} << "comAddCode comRetake comRemove comCopy comPeast";
    // Rewriting needs exactly one row, and inserting and pasting need a single place to put rows,
    // so with two selected only removing and copying remain.
    QTest::newRow("two rows") << QList<int>{0, 2} << "comRemove comCopy";
  }

  void selectionRule() {
    QFETCH(QList<int>, selected);
    QFETCH(QString, enabled);
    Loaded l({"a", "b", "c"});
    l.e.SelectCode({0}, 0);  // any state before the click
    // A current row of -1 means none, and current and selected are separate things in Qt lists;
    // many cases below depend on them differing.
    l.e.SelectCode(std::vector<int>(selected.begin(), selected.end()), selected.isEmpty() ? -1 : selected.front());
    QCOMPARE(l.e.Enabled(kRuleButtons), enabled);
  }

  // Changing the folder applies the selection rule to some of the buttons only. Folder b opens
  // with no row selected, for which the rule would give "comAddCode comPeast"; instead copy stays
  // on and paste stays off, as the two selected rows in folder a left them.
  void showingAFolderLeavesCopyAndPasteAsTheyAre() {
    Editor e;
    TempDir folders;
    MakeDirs(folders / "a");
    MakeDirs(folders / "b");
    e.WriteCodeFile(Entry(kKindFolder, Folder(folders / "a", {{kDelete, "1"}, {kDelete, "2"}})) +
                    Entry(kKindFolder, Folder(folders / "b", {{kDelete, "3"}})));
    QVERIFY(e.Open());
    e.SelectCode({0, 1}, 0);  // two rows: copy on, paste off
    e.List("lstFolder")->setCurrentRow(1);
    QCOMPARE(e.Enabled(kRuleButtons), QString("comAddCode comCopy"));
  }

  void insertRow_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("currentAfter");
    // Formatting corrects the case of a known name, reduces runs of blanks to one and puts a blank
    // after the comma.
    QTest::newRow("no current row appends") << -1 << "getfile   1,\"*.tmp\"" << "' a | ' b | GetFile 1, \"*.tmp\"" << -1;
    // The new row takes index 1 and pushes "' b" to 2, so the current index moves on by one to
    // stay on the same row.
    QTest::newRow("before the current row, which stays current") << 1 << "delete 2" << "' a | Delete 2 | ' b" << 2;
    QTest::newRow("blanks alone change nothing") << 0 << QString::fromUtf8("  　 ") << "' a | ' b" << 0;
    // Inserting does not judge the code: an unknown name gets a capital and stays. Saving is where
    // such a row is refused.
    QTest::newRow("unknown words are kept") << -1 << "frobnicate x,y" << "' a | ' b | Frobnicate x, y" << -1;
  }

  void insertRow() {
    QFETCH(int, current);
    QFETCH(QString, typed);
    QFETCH(QString, rows);
    QFETCH(int, currentAfter);
    Loaded l({"a", "b"});
    l.e.SelectCode(current >= 0 ? std::vector<int>{current} : std::vector<int>{}, current);
    // The answer is queued first because the click asks for it at once.
    l.e.ui().Type(typed.toStdString());
    l.e.Click("comAddCode");
    QCOMPARE(Joined(l.Rows()), rows);
    QCOMPARE(l.e.List("lstCode")->currentRow(), currentAfter);
    QCOMPARE(l.e.ui().texts(), std::vector<std::string>{"コードを書いてください。"});
    // Two rows were loaded, so a count of 3 means that a row went in; only then may saving and
    // restoring become possible.
    const bool changed = l.e.List("lstCode")->count() == 3;
    QCOMPARE(l.e.Button("comSave")->isEnabled(), changed);
    QCOMPARE(l.e.Button("comCancel")->isEnabled(), changed);
  }

  // The current row stays on "' b" while it moves from 1 to 2, so the second insert lands at 2,
  // between "' x" and "' b".
  void successiveInsertsKeepTypedOrder() {
    Loaded l({"a", "b"});
    l.e.SelectCode({1}, 1);
    l.e.ui().Type("' x").Type("' y");
    l.e.Click("comAddCode");
    l.e.Click("comAddCode");
    QCOMPARE(Joined(l.Rows()), QString("' a | ' x | ' y | ' b"));
  }

  void rewriteRow_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::addColumn<QString>("enabled");
    // The next row becomes current without being selected.
    QTest::newRow("the current row is replaced")
        << 1 << "' a | Delete 3 | ' c" << 2 << QList<int>{} << "comAddCode comPeast";
    // The new row goes in at 0 and the one after it, 1, becomes current. The selected "' b" moves
    // from 1 to 2 and is still the one selected row, so all five buttons stay on.
    QTest::newRow("no current row inserts at the top")
        << -1 << "Delete 3 | ' a | ' b | ' c" << 1 << QList<int>{2}
        << "comAddCode comRetake comRemove comCopy comPeast";
  }

  void rewriteRow() {
    QFETCH(int, current);
    QFETCH(QString, rows);
    QFETCH(int, currentAfter);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(QString, enabled);
    Loaded l({"a", "b", "c"});
    // comRetake is enabled by the selected row, but the row it rewrites is the current one. The
    // two are set apart here to reach the case where a click finds no current row.
    l.e.SelectCode({1}, current);  // one row selected, with or without the focus
    l.e.ui().Type("delete 3");
    l.e.Click("comRetake");
    QCOMPARE(Joined(l.Rows()), rows);
    QCOMPARE(l.e.List("lstCode")->currentRow(), currentAfter);
    QList<int> selected;
    // The rows are walked in order because selectedItems() promises none.
    for (int row = 0; row < l.e.List("lstCode")->count(); ++row) {
      if (l.e.List("lstCode")->item(row)->isSelected()) selected << row;
    }
    QCOMPARE(selected, selectedAfter);
    QCOMPARE(l.e.Enabled(kRuleButtons), enabled);
    // The input box offers the current row's text for editing, and nothing where there is none.
    QCOMPARE(l.e.ui().inputDefaults(), std::vector<std::string>{current >= 0 ? "' b" : ""});
    QVERIFY(l.e.Button("comSave")->isEnabled());
    QVERIFY(l.e.Button("comCancel")->isEnabled());
  }

  void rewriteToNothingKeepsRow() {
    Loaded l({"a"});
    l.e.SelectCode({0}, 0);
    // A blank answer, as from a cancelled box, must not wipe the row nor count as a change.
    l.e.ui().Type("   ");
    l.e.Click("comRetake");
    QCOMPARE(Joined(l.Rows()), QString("' a"));
    QVERIFY(!l.e.Button("comSave")->isEnabled());
  }

  void removeRows_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<bool>("removeEnabled");
    // Removing "' b" and "' c" leaves index 1 valid, and "' d" is there now. It becomes selected
    // too, so comRemove stays on and a second click would remove it.
    QTest::newRow("current index still valid is selected") << QList<int>{1, 2} << 1 << "' a | ' d" << 1 << 1 << true;
    // Index 3 is past the end of the two rows left, so the last one, 1, becomes current but not
    // selected, and comRemove goes off.
    QTest::newRow("past the end makes the last row current") << QList<int>{2, 3} << 3 << "' a | ' b" << 1 << 0 << false;
    QTest::newRow("no current row leaves none") << QList<int>{0, 3} << -1 << "' b | ' c" << -1 << 0 << false;
    QTest::newRow("all rows") << QList<int>{0, 1, 2, 3} << 0 << "" << -1 << 0 << false;
  }

  void removeRows() {
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QString, rows);
    QFETCH(int, currentAfter);
    QFETCH(int, selectedAfter);
    QFETCH(bool, removeEnabled);
    Loaded l({"a", "b", "c", "d"});
    l.e.SelectCode(std::vector<int>(selected.begin(), selected.end()), current);
    l.e.Click("comRemove");
    QCOMPARE(Joined(l.Rows()), rows);
    QCOMPARE(l.e.List("lstCode")->currentRow(), currentAfter);
    QCOMPARE(static_cast<int>(l.e.List("lstCode")->selectedItems().size()), selectedAfter);
    QCOMPARE(l.e.Button("comRemove")->isEnabled(), removeEnabled);
    QVERIFY(l.e.Button("comSave")->isEnabled());
    QVERIFY(l.e.Button("comCancel")->isEnabled());
  }

  void copyEndsSelectedRowsWithLineFeeds() {
    Loaded l({"a", "b", "c", "d"});
    // The rows are selected out of order, but the copied text follows the list: 0, 2, 3. The last
    // line ends with a line feed too, and copying is no change to save.
    l.e.SelectCode({3, 0, 2}, 3);
    l.e.Click("comCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("' a\n' c\n' d\n"));
    QVERIFY(!l.e.Button("comSave")->isEnabled());
  }

  void paste_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("rows");
    // The line end after the last row does not add an empty row, and the blank in front of getfile
    // is dropped by formatting.
    QTest::newRow("CR LF lines before the current row") << "delete 1\r\n getfile 2,\"*\"\r\n" << 2
                                                         << "' a | ' b | Delete 1 | GetFile 2, \"*\" | ' c";
    // Without a current row pasting goes to the top, whereas comAddCode appends at the end.
    QTest::newRow("no current row pastes at the top") << "delete 1" << -1 << "Delete 1 | ' a | ' b | ' c";
    QTest::newRow("line feeds end lines") << "delete 1\ndelete 2\n" << -1 << "Delete 1 | Delete 2 | ' a | ' b | ' c";
    QTest::newRow("carriage returns alone end lines") << "delete 1\rdelete 2" << -1
                                                       << "Delete 1 | Delete 2 | ' a | ' b | ' c";
    // CR LF counts as one ending, but a line feed followed by a carriage return is two: the first
    // ends "delete 2", the second ends an empty line, which becomes an empty row.
    QTest::newRow("all three endings in one text, an empty line kept")
        << "delete 1\r\ndelete 2\n\rdelete 3\r" << -1 << "Delete 1 | Delete 2 |  | Delete 3 | ' a | ' b | ' c";
    // Even an empty text counts as one line, so saveMovesRecordLast skips the paste when it wants
    // no rows.
    QTest::newRow("empty clipboard gives one empty row") << "" << 0 << " | ' a | ' b | ' c";
  }

  void paste() {
    QFETCH(QString, clipboard);
    QFETCH(int, current);
    QFETCH(QString, rows);
    Loaded l({"a", "b", "c"});
    QGuiApplication::clipboard()->setText(clipboard);
    l.e.SelectCode(current >= 0 ? std::vector<int>{current} : std::vector<int>{}, current);
    l.e.Click("comPeast");
    QCOMPARE(Joined(l.Rows()), rows);
    QVERIFY(l.e.Button("comSave")->isEnabled());
    QVERIFY(!l.e.Button("comCancel")->isEnabled());  // pasting leaves it as it was
  }

  // A folder without rows has nothing to select: paste is on there, whatever the last folder's selection was.
  void pasteIsOnForAFolderWithoutRows() {
    Editor e;
    TempDir folders;
    MakeDirs(folders / "a");
    MakeDirs(folders / "b");
    e.WriteCodeFile(Entry(kKindFolder, Folder(folders / "a", {{kDelete, "1"}, {kDelete, "2"}})) +
                    Entry(kKindFolder, Folder(folders / "b")));
    QVERIFY(e.Open());
    // Two selected rows turn paste off in folder a, a state that would carry over to a folder with
    // rows. In folder b there is nothing to click that could turn it on again, so showing it must
    // do so.
    e.SelectCode({0, 1}, 0);
    QVERIFY(!e.Button("comPeast")->isEnabled());
    e.List("lstFolder")->setCurrentRow(1);
    QVERIFY(e.Button("comPeast")->isEnabled());
    QGuiApplication::clipboard()->setText("GetFile 1, \"*.tmp\"\nDelete 1\n");
    e.Click("comPeast");
    QCOMPARE(Joined(e.Rows("lstCode")), QString("GetFile 1, \"*.tmp\" | Delete 1"));
  }

  void pasteOfHostileTextIsFormattedAndSavesWhole() {
    Loaded l({});
    QString text;
    for (int i = 0; i < 5000; ++i) text += QStringLiteral("' line %1\r\n").arg(i);
    text += "' " + QString(70000, QChar('x')) + "\r";  // too long to store
    text += QString::fromUtf8("' ctl \x01\x1b\t end\r");
    QGuiApplication::clipboard()->setText(text);
    l.e.Click("comPeast");
    // 5000 numbered lines, the long one and the one with control characters. The long row is at
    // index 5000 and the last at 5001.
    QCOMPARE(l.e.List("lstCode")->count(), 5002);
    QCOMPARE(l.Rows()[4999], std::string("' line 4999"));
    // Control characters, the tab among them, come through formatting unchanged.
    QCOMPARE(l.Rows()[5001], std::string("' ctl \x01\x1b\t end"));
    // Saving refuses the oversized row with the store's error and keeps Code.lst.
    const std::string before = l.e.CodeFile();
    // Dropping the earlier messages makes the count below that of the save alone: one message,
    // however many rows there are.
    l.e.ui().Clear();
    l.e.Click("comSave");
    QCOMPARE(l.e.CodeFile(), before);
    QVERIFY(l.e.Button("comSave")->isEnabled());
    QCOMPARE(l.e.ui().texts().size(), std::size_t(1));
  }

  void restore() {
    Loaded l({"a", "b"});
    l.e.SelectCode({0, 1}, 0);
    l.e.Click("comRemove");
    QCOMPARE(l.e.List("lstCode")->count(), 0);
    // The question comes before each restore. No leaves the list empty, Yes brings both rows back
    // and then shows the reminder, which is why three texts are expected.
    l.e.ui().AnswerNo().AnswerYes();
    l.e.Click("comCancel");
    QCOMPARE(l.e.List("lstCode")->count(), 0);  // No: nothing changes
    l.e.Click("comCancel");
    QCOMPARE(Joined(l.Rows()), QString("' a | ' b"));
    QCOMPARE(l.e.ui().texts(),
             (std::vector<std::string>{"コードを『フォルダリストから選択時』に全て戻します。よろしいですか？",
                                       "コードを『フォルダリストから選択時』に全て戻します。よろしいですか？",
                                       "キャンセルを有効にするために、保存を忘れないようにしてください。"}));
    // Restoring changes the list and not Code.lst, so it has to be saved like any other edit.
    QVERIFY(l.e.Button("comSave")->isEnabled());
    QVERIFY(l.e.Button("comCancel")->isEnabled());
  }

  void restoreOfEmptyProgramLeavesNothing() {
    Loaded l({});
    // Pasting leaves comCancel off, so the row is pasted only to have something to remove.
    QGuiApplication::clipboard()->setText("delete 1\r");
    l.e.Click("comPeast");
    l.e.SelectCode({0}, 0);
    l.e.Click("comRemove");  // enables comCancel
    l.e.ui().AnswerYes();
    l.e.Click("comCancel");
    QCOMPARE(l.e.List("lstCode")->count(), 0);
  }

  void saveMovesRecordLast_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("refusedRow");  // from 1; 0 when every row parses
    QTest::newRow("two rows") << QStringList{"GetFile 1, \"*.tmp\"", "Delete 1"} << 0;
    // The misspelt name stands between two good rows, so a save that stopped there and kept the
    // first part would be noticed.
    QTest::newRow("a middle row refused") << QStringList{"GetFile 1, \"*.tmp\"", "Dleete 1", "Delete 1"} << 2;
    QTest::newRow("an empty row refused") << QStringList{"", "Delete 1"} << 1;
    QTest::newRow("no rows") << QStringList{} << 0;
  }

  // Saving takes the folder's old record out and puts the new one at the end: from a, /kept, b the
  // file becomes /kept, b, a. The other two records must come through byte for byte, while the
  // single byte between them is not written again. If a row does not parse, none of this happens.
  void saveMovesRecordLast() {
    QFETCH(QStringList, rows);
    QFETCH(int, refusedRow);
    Editor e;
    TempDir folders;
    MakeDirs(folders / "a");
    MakeDirs(folders / "b");
    const std::string kept = Entry(kKindKept, Folder("/kept"));
    const std::string other = Entry(kKindFolder, Folder(folders / "b", {{kDelete, "2"}}));
    e.WriteCodeFile(Entry(kKindFolder, Folder(folders / "a", {{kDelete, "9"}}, 2)) + kept + "\x09" + other);
    QVERIFY(e.Open());
    // The refused cases compare the whole file with this copy, so even the order of the records
    // must be as before.
    const std::string stored = e.CodeFile();
    // For the rows "" and "Delete 1" the text is "\rDelete 1", whose first line is the empty row.
    QGuiApplication::clipboard()->setText(rows.join("\r"));
    e.SelectCode({0}, 0);
    e.Click("comRemove");
    if (!rows.isEmpty()) e.Click("comPeast");
    e.ui().AnswerYes();
    // Option 3 adds the bit 8 to the stored 2, and the expected record below has 2 | 8.
    e.Option(3)->setChecked(true);
    e.ui().Clear();
    e.Click("comSave");

    std::vector<std::string> typed;
    for (const QString& row : rows) typed.push_back(row.toStdString());
    // The rows are typed in their final format already, so formatting must leave them alone.
    QCOMPARE(e.Rows("lstCode"), typed);
    if (refusedRow > 0) {
      // Nothing is written: the stored program stays whole, the refused row is selected to be mended.
      QCOMPARE(e.ui().texts(),
               std::vector<std::string>{rows[refusedRow - 1].toStdString() + "\r\n\r\n" + kRefusal});
      QCOMPARE(e.CodeFile(), stored);
      QVERIFY(e.Button("comSave")->isEnabled());
      // refusedRow counts from 1 and the list from 0: for "Dleete 1", 2 gives index 1.
      QCOMPARE(e.List("lstCode")->currentRow(), refusedRow - 1);
      QCOMPARE(static_cast<int>(e.List("lstCode")->selectedItems().size()), 1);
      QVERIFY(e.List("lstCode")->item(refusedRow - 1)->isSelected());
      return;
    }
    FolderCode saved = Folder(folders / "a", {}, 2 | 8);
    // Saving stamps the record with the day's date, which the expected record has to carry too.
    saved.updated = NowDate();
    for (const std::string& text : typed) {
      // The first blank parts name and arguments: GetFile 1, "*.tmp" gives the opcode of GetFile
      // and the argument 1, "*.tmp", in which later blanks stay.
      const auto blank = text.find(' ');
      saved.opcodes.push_back(static_cast<std::uint8_t>(OpcodeFromName(text.substr(0, blank))));
      saved.arguments.push_back(text.substr(blank + 1));
    }
    QVERIFY(e.ui().shown().empty());
    QCOMPARE(e.CodeFile(), kept + other + Entry(kKindFolder, saved));
    QVERIFY(!e.Button("comSave")->isEnabled());
  }

  // A refused row mended: the next save stores the whole program, every row after it included.
  void aMendedRowSavesTheWholeProgram() {
    Loaded l({});
    QGuiApplication::clipboard()->setText("GetFile 1, \"*.tmp\"\rDleete 1\rSelectDate 1, 30\rDelete 1\r");
    l.e.Click("comPeast");
    // This save is refused and leaves "Dleete 1" current and selected, so comRetake can rewrite it
    // without another click.
    l.e.Click("comSave");
    QCOMPARE(l.e.List("lstCode")->currentRow(), 1);
    l.e.ui().Type("Delete 1");
    l.e.Click("comRetake");
    l.e.ui().Clear();
    l.e.Click("comSave");
    QVERIFY(l.e.ui().shown().empty());
    QVERIFY(!l.e.Button("comSave")->isEnabled());
    // Leaving the folder and choosing it again fills the list afresh, so the rows compared are no
    // longer those that were edited.
    l.e.List("lstFolder")->setCurrentRow(-1);
    l.e.List("lstFolder")->setCurrentRow(0);
    QCOMPARE(Joined(l.Rows()), QString("GetFile 1, \"*.tmp\" | Delete 1 | SelectDate 1, 30 | Delete 1"));
  }

  // Two folders that differ only in letter case: saving one keeps the other's record.
  void saveKeepsTheFolderInOtherLetterCase() {
    Editor e;
    TempDir folders;
    // This needs a file system that tells upper from lower case; elsewhere both calls would name
    // one folder.
    MakeDirs(folders / "Work");
    MakeDirs(folders / "work");
    const std::string upper = Entry(kKindFolder, Folder(folders / "Work", {{kDelete, "1"}}));
    e.WriteCodeFile(upper + Entry(kKindFolder, Folder(folders / "work", {{kDelete, "2"}})));
    QVERIFY(e.Open());
    e.List("lstFolder")->setCurrentRow(1);
    // Makes sure that row 1 is the lower-case folder before anything is edited.
    QCOMPARE(e.List("lstFolder")->currentItem()->text(), QString::fromStdString(folders / "work"));
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 2"));
    e.ui().Type("Delete 3");
    // No row is current, so "Delete 3" goes after "Delete 2".
    e.Click("comAddCode");
    e.Click("comSave");
    FolderCode saved = Folder(folders / "work", {{kDelete, "2"}, {kDelete, "3"}});
    saved.updated = NowDate();
    QCOMPARE(e.CodeFile(), upper + Entry(kKindFolder, saved));
  }

  void saveFailureKeepsCodeFile() {
    Loaded l({"a"});
    const std::string before = l.e.CodeFile();
    l.e.ui().Type("delete 1");
    l.e.Click("comAddCode");
    FaultInjectingFileSystem faulty;
    // The first rename fails with EIO, so the new text does not take the place of Code.lst. The
    // old file must remain, the temporary Code.tmp must be gone, and comSave stays on so that the
    // user can try again.
    faulty.FailNth(FsCall::Rename, 1, EIO);
    {
      // The faulty file system is in use for this click alone; the checks after the block read the
      // real one.
      ScopedFileSystem use(faulty);
      l.e.Click("comSave");
    }
    QCOMPARE(l.e.CodeFile(), before);
    QVERIFY(l.e.Button("comSave")->isEnabled());
    QVERIFY(!Exists(l.e.Path("Code.tmp")));
    const std::string shown = l.e.ui().texts().back();
    // The message must carry the system's reason for the failure, whatever text surrounds it.
    QVERIFY2(shown.find(ErrorText(EIO)) != std::string::npos, shown.c_str());
  }
};

QTEST_MAIN(CodeEditingTest)
#include "code_editing_test.moc"
