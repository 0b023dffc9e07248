// The window's load, the folder list (show, add, remove) and the option boxes.
#include <QTest>

#include "editor_fixture.h"
#include "quillconf/behaviour_page.h"
#include "quillconf/folder_page.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/errors.h"
#include "quillconf/list_rows.h"
#include "support/fault_injection.h"

using namespace quill;
using namespace quill::testing;

namespace {

// Enabled() reports names in this order, so the expected texts below must keep it too.
const std::vector<const char*> kFolderButtons = {"comAdd",    "comDel",  "comCopy", "comPeast", "comAddCode",
                                                 "comRetake", "comRemove", "comSave", "comCancel", "comView",
                                                 "comCount"};
// The message for a listed folder that is not on disk, compared whole by the tests.
const char* const kMissing = "このフォルダは現在存在しません。設定は無意味です。確認してください。";

}  // namespace

// Each test function makes its own Editor, so no state passes from one to the next. Most write
// Code.lst before Open, act through the controls, and then compare three things: the lists, the
// messages the scripted interaction recorded, and the bytes of the file. A function ending in
// _data supplies the rows for the test of the same name.
class FolderPageTest : public QObject {
  Q_OBJECT

 private slots:
  void loadListsFolders_data() {
    // Rows need a column to hold a value; the test tells its cases apart by the row's tag instead.
    QTest::addColumn<int>("unused");
    QTest::newRow("no code file") << 0;
    QTest::newRow("only a kept entry and stray bytes") << 0;
    QTest::newRow("folders sorted without regard to case") << 0;
  }

  void loadListsFolders() {
    Editor e;
    TempDir folders;
    MakeDirs(folders / "b");
    MakeDirs(folders / "A");
    const std::string tag = QTest::currentDataTag();
    if (tag == "only a kept entry and stray bytes") {
      // The explicit length 2 keeps the trailing zero byte, which a plain C string would lose.
      // Neither the kept entry nor these bytes may appear as a folder.
      e.WriteCodeFile(Entry(kKindKept, Folder("/kept")) + std::string("\x07\x00", 2));
    } else if (tag == "folders sorted without regard to case") {
      // Stored as b, then A, so the expected A, b shows that the list does not simply follow the
      // file.
      e.WriteCodeFile(Entry(kKindFolder, Folder(folders / "b", {{kGetFile, "1, \"*.tmp\""}})) +
                      Entry(kKindFolder, Folder(folders / "A")));
    }
    QVERIFY(e.Open());
    // Holds for the "no code file" row as well: the load itself creates the file.
    QVERIFY(Exists(e.Path("Code.lst")));
    QVERIFY(e.List("lstFolder")->isEnabled());
    QVERIFY(!e.Button("comSetup")->isEnabled());
    if (tag == "folders sorted without regard to case") {
      QCOMPARE(Joined(e.Rows("lstFolder")), Joined({folders / "A", folders / "b"}));
      QCOMPARE(e.List("lstFolder")->currentRow(), 0);
      // comSave and comCancel are missing because nothing has changed yet, and comRetake and
      // comRemove are off too.
      QCOMPARE(e.Enabled(kFolderButtons), QString("comAdd comDel comCopy comPeast comAddCode comView comCount"));
      QCOMPARE(e.List("lstCode")->count(), 0);  // "A" has no instruction
    } else {
      // Nothing selected: only what needs no folder can be used.
      QCOMPARE(e.List("lstFolder")->count(), 0);
      QCOMPARE(e.Enabled(kFolderButtons), QString("comAdd comCount"));
      QVERIFY(!e.Option(0)->isEnabled());
    }
    QVERIFY(e.ui().shown().empty());
  }

  void loadEndsOnNewerSettings() {
    Editor e;
    // Replaces the "210" that the fixture stored, so the settings look newer than the program.
    e.store().WriteSetting("Quillsweep", "System", kVersionKey, "300");
    // Start is called directly, since Open would go on to show the window if the load succeeded.
    QVERIFY(!e.window().Start());
    QVERIFY(!e.window().isVisible());
    QCOMPARE(e.ui().shown().size(), std::size_t(1));  // the guard's own message
    QVERIFY(!Exists(e.Path("Code.lst")));             // nothing after the guard ran
  }

  void loadEndsWithTheTextOfAFailingStart() {
    Editor e;
    // Version 2.00 with a code file that does not read in that form: the upgrade fails.
    e.store().WriteSetting("Quillsweep", "System", kVersionKey, "200");
    e.WriteCodeFile(std::string("\x05\xff\xff", 3));
    // Answers the confirmation that comes before the upgrade; without it the failing step would
    // not be reached.
    e.ui().AnswerYes();
    QVERIFY(!e.window().Start());
    QVERIFY(!e.window().isVisible());
    QCOMPARE(e.ui().shown().size(), std::size_t(2));  // the confirmation, then the error's text
    QCOMPARE(e.ui().shown()[1].text, "「" + e.Path("Code.lst") + "」が壊れているため、Ver2.10 の形式に変換できません。"
                                     "このファイルを別の場所へ移すか名前を変えてから、もう一度起動してください。"
                                     "登録されていたフォルダは、そのあと設定し直してください。");
    // The stored version stays at 200, so a failed upgrade is not recorded as done.
    QCOMPARE(e.store().ReadSetting("Quillsweep", "System", kVersionKey, "0"), std::string("200"));
  }

  void showFolderLoadsRecord() {
    Editor e;
    TempDir folder;
    // The options 1 | 4 tick boxes 0 and 2, as the ticked array below expects. The argument is
    // stored without a space after its comma, but the row shows one. Opcode 0 becomes a row of a
    // single zero character, not an empty row and not a skipped one.
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder.path(),
                                              {{kGetFile, "1,\"*.tmp\""}, {kComment, "keep"}, {0, ""}, {kDelete, "1"}},
                                              1 | 4)));
    QVERIFY(e.Open());
    QCOMPARE(Joined(e.Rows("lstCode")),
             Joined({"GetFile 1, \"*.tmp\"", "' keep", std::string(1, '\0'), "Delete 1"}));
    // loadedCode is the text remembered from the load, and CollectCodeText builds the text from
    // the rows. Being equal right after a load, they show that no edit is pending.
    QCOMPARE(e.window().folderPage().loadedCode(), e.window().folderPage().CollectCodeText(true));
    // The last row ends in a carriage return too: the character closes each row and is not just a
    // separator between rows.
    QCOMPARE(e.window().folderPage().loadedCode().back(), '\r');
    const bool ticked[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) QCOMPARE(e.Option(i)->isChecked(), ticked[i]);
    // Loading ticks boxes without a warning, and leaves nothing to save.
    QVERIFY(e.ui().shown().empty());
    QCOMPARE(e.Enabled(kFolderButtons), QString("comAdd comDel comCopy comPeast comAddCode comView comCount"));
  }

  void showMissingFolderStillLoads() {
    Editor e;
    TempDir folder;
    // The folder "gone" is never created, so the record exists only in Code.lst. Its instructions
    // must still be shown and stay editable after the message.
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder / "gone", {{kDelete, "1"}})));
    QVERIFY(e.Open());
    QCOMPARE(e.ui().texts(), std::vector<std::string>{kMissing});
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
    QVERIFY(e.Button("comAddCode")->isEnabled());
  }

  void rootStoredAsEmptyPathIsNotMissing() {
    Editor e;
    // The empty path stands for the root directory, so a lookup of it as an ordinary name must not
    // lead to the missing-folder message.
    e.WriteCodeFile(Entry(kKindFolder, Folder("", {{kDelete, "1"}})));
    QVERIFY(e.Open());
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
    QVERIFY(e.ui().shown().empty());
  }

  void showUnreadableRecordKeepsStates() {
    Editor e;
    TempDir folder;
    MakeDirs(folder / "first");
    MakeDirs(folder / "second");
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder / "first", {{kDelete, "1"}})) +
                    Entry(kKindFolder, Folder(folder / "second")));
    QVERIFY(e.Open());
    // Ticking an option box asks for confirmation, so the answer has to be queued before the tick.
    e.ui().AnswerYes();
    e.Option(0)->setChecked(true);  // leaves comSave on
    // The second record vanishes behind the window's back.
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder / "first")));
    // Drops the option's question, so that the comparison of texts below sees only what the failed
    // read reports.
    e.ui().Clear();
    // Row 1 is still in the list, but its record is no longer in the file. The code rows are
    // emptied, while the tick, the buttons and the loaded text keep their values from the first
    // folder.
    e.List("lstFolder")->setCurrentRow(1);
    QCOMPARE(e.ui().texts(),
             std::vector<std::string>{"原因不明のエラーが発生しました。コードは取得できませんでした。"});
    QCOMPARE(e.List("lstCode")->count(), 0);
    QVERIFY(e.Option(0)->isChecked());
    QCOMPARE(e.Enabled(kFolderButtons),
             QString("comAdd comDel comCopy comPeast comAddCode comSave comView comCount"));
    // Still the first folder's text, although the code list is empty by now.
    QCOMPARE(e.window().folderPage().loadedCode(), std::string("Delete 1\r"));
  }

  void foldersDifferingInCaseAreTwoRows() {
    Editor e;
    TempDir folder;
    MakeDirs(folder / "Dir");
    MakeDirs(folder / "dir");
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder / "dir", {{kDelete, "1"}})) +
                    Entry(kKindFolder, Folder(folder / "Dir", {{kDelete, "2"}})));
    QVERIFY(e.Open());
    QCOMPARE(e.List("lstFolder")->count(), 2);
    // Each row loads its own folder's record.
    for (int row = 0; row < 2; ++row) {
      e.List("lstFolder")->setCurrentRow(row);
      // The test leaves open which of the two comes first, so it reads the row's exact path and
      // expects that folder's argument: 1 for "dir", 2 for "Dir".
      const bool lower = RowBytes(e.List("lstFolder")->currentItem()) == folder / "dir";
      QCOMPARE(Joined(e.Rows("lstCode")), QString(lower ? "Delete 1" : "Delete 2"));
    }
  }

  // The order in which the run walks the folders: letters compared lower-cased,
  // so "_" comes before them; a folder added later takes its place in it.
  void foldersListedInRunOrder() {
    Editor e;
    TempDir folders;
    // The names tell lower-cased order from byte order. Lower-cased, "aZ" is "az", and "_" (0x5F)
    // comes before "z" (0x7A), so a_x precedes aZ. By plain bytes "Z" (0x5A) would come before
    // "_", and "B" would lead the whole list.
    for (const char* name : {"aZ", "B", "a_x", "a", "Work"}) MakeDirs(folders / name);
    e.WriteCodeFile(Entry(kKindFolder, Folder(folders / "aZ")) + Entry(kKindFolder, Folder(folders / "B")) +
                    Entry(kKindFolder, Folder(folders / "a_x")) + Entry(kKindFolder, Folder(folders / "a")));
    QVERIFY(e.Open());
    e.ui().Pick(folders / "Work");
    e.Click("comAdd");
    QCOMPARE(Joined(e.Rows("lstFolder")),
             Joined({folders / "a", folders / "a_x", folders / "aZ", folders / "B", folders / "Work"}));
  }

  // The rows of a long list are measured in batches after the window shows;
  // the current row is still in sight at once, at start and after an addition.
  void theCurrentFolderOfALongListIsInSight() {
    Editor e;
    TempDir folders;
    std::string code;
    for (int i = 0; i < 600; ++i) {
      // Numbers from 1000 to 1599 all have four digits, so text order equals number order. The
      // later "zz" sorts behind them and becomes row 600.
      const std::string folder = folders / ("k" + std::to_string(1000 + i));
      MakeDirs(folder);
      code += Entry(kKindFolder, Folder(folder));
    }
    MakeDirs(folders / "zz");
    e.WriteCodeFile(code);
    QVERIFY(e.Open());
    QListWidget* list = e.List("lstFolder");
    // A row without a measured size has an empty rectangle, which intersects nothing, so this is
    // false until the current row has been laid out.
    auto inSight = [list] { return list->viewport()->rect().intersects(list->visualItemRect(list->currentItem())); };
    // Checked without waiting, because the current row must be visible before the remaining
    // batches are done.
    QVERIFY(inSight());
    e.ui().Pick(folders / "zz");
    e.Click("comAdd");
    QCOMPARE(list->currentRow(), 600);
    // Retries while events are processed, which gives the batched measuring time to reach the end
    // of the list.
    QTRY_VERIFY(inSight());
    QVERIFY(list->visualItemRect(list->item(599)).width() > 0);  // every row measured by now
  }

  void addFolder_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("message");
    const QString refused = QString::fromUtf8("そのフォルダには設定できません。");
    // The null text stands for a cancelled picker, which the test turns into NoFolderPicked().
    QTest::newRow("picker cancelled") << QString() << false << refused;
    QTest::newRow("exact duplicate selects") << "Old" << false << QString();
    // Only an exact match counts as a duplicate: "old" beside "Old" gets a record of its own.
    QTest::newRow("same folder in other case") << "old" << true << QString();
    QTest::newRow("new folder") << "new" << true << QString();
  }

  void addFolder() {
    QFETCH(QString, pick);
    QFETCH(bool, written);
    QFETCH(QString, message);
    Editor e;
    TempDir folders;
    MakeDirs(folders / "Old");
    MakeDirs(folders / "new");
    MakeDirs(folders / "zzz");
    // The kept entry sits between two folders, so the byte comparisons also show that adding
    // leaves it in its place.
    const std::string before = Entry(kKindFolder, Folder(folders / "Old", {{kDelete, "1"}})) +
                               Entry(kKindKept, Folder("/kept")) +
                               Entry(kKindFolder, Folder(folders / "zzz", {{kDelete, "2"}}));
    e.WriteCodeFile(before);
    QVERIFY(e.Open());
    // Moves away from "Old", so that choosing the duplicate has to change the current row to pass.
    e.List("lstFolder")->setCurrentRow(1);  // zzz
    const std::string chosen = pick.isEmpty() ? NoFolderPicked() : folders / pick.toStdString();
    e.ui().Pick(chosen);
    e.Click("comAdd");
    // The scripted pick must have been used, or the click never opened the picker.
    QVERIFY(e.ui().Exhausted());
    if (!message.isEmpty()) {
      QCOMPARE(QString::fromStdString(e.ui().texts().back()), message);
      QCOMPARE(e.List("lstFolder")->count(), 2);
      // A refusal leaves the file byte for byte as it was, stamps included.
      QCOMPARE(e.CodeFile(), before);
      return;
    }
    QCOMPARE(RowBytes(e.List("lstFolder")->currentItem()), chosen);
    if (!written) {
      // Choosing a listed folder only selects it: nothing is written, and its existing instruction
      // is shown instead of an empty record.
      QCOMPARE(e.CodeFile(), before);
      QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
      return;
    }
    // Appended behind everything, with no instruction and all options clear.
    FolderCode added = Folder(chosen);
    // The window stamps new records from the clock, so the constant stamp from Folder would not
    // match.
    added.updated = NowDate();
    QCOMPARE(e.CodeFile(), before + Entry(kKindFolder, added));
    QCOMPARE(e.List("lstFolder")->count(), 3);
    // The new folder's own, empty record is shown, even beside one in other letter case.
    QCOMPARE(e.List("lstCode")->count(), 0);
    for (int i = 0; i < 4; ++i) QVERIFY(!e.Option(i)->isChecked());
    QVERIFY(e.Button("comDel")->isEnabled());
  }

  void addingToAnEmptyListTurnsTheFolderControlsOn() {
    Editor e;
    TempDir folder;
    QVERIFY(e.Open());
    e.ui().Pick(folder.path());
    e.Click("comAdd");
    // Starting from an empty list only comAdd and comCount are on; the first folder must switch on
    // the rest without a restart of the editor.
    QCOMPARE(e.Enabled(kFolderButtons), QString("comAdd comDel comCopy comPeast comAddCode comView comCount"));
    QVERIFY(e.Option(0)->isEnabled());
    QVERIFY(e.List("lstCode")->isEnabled());
  }

  void addFolderRefusesWhatListsADot() {
    Editor e;
    TempDir folder;
    QVERIFY(e.Open());
    // The same existing directory without the slash is accepted in the test above, so the ending
    // alone causes the refusal.
    e.ui().Pick(folder.path() + "/");  // lists its own contents, "." first
    e.Click("comAdd");
    QCOMPARE(QString::fromStdString(e.ui().texts().back()), QString::fromUtf8("そのフォルダには設定できません。"));
    QCOMPARE(e.List("lstFolder")->count(), 0);
  }

  void codeFileFailureLeavesFileAndList_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("adding") << "comAdd";
    QTest::newRow("removing") << "comDel";
  }

  void codeFileFailureLeavesFileAndList() {
    QFETCH(QString, action);
    Editor e;
    TempDir folders;
    for (const char* name : {"a", "b", "c"}) MakeDirs(folders / name);
    const std::string before = Entry(kKindFolder, Folder(folders / "a")) + Entry(kKindFolder, Folder(folders / "b"));
    e.WriteCodeFile(before);
    QVERIFY(e.Open());
    e.ui().Clear();
    FaultInjectingFileSystem faulty;
    // The first write or pwrite made in the block below fails with ENOSPC, the error for a full
    // disk. The fault is set up after Open, so the load itself is not disturbed.
    faulty.FailNth(1, ENOSPC, {FsCall::Write, FsCall::PWrite}, true);
    {
      ScopedFileSystem use(faulty);
      // Removing opens no picker, so a pick is queued for adding alone.
      if (action == "comAdd") e.ui().Pick(folders / "c");
      e.Click(action.toUtf8().constData());
    }
    QCOMPARE(e.CodeFile(), before);
    // The list must agree with the unchanged file: a row may neither appear nor vanish when the
    // write behind it failed.
    QCOMPARE(Joined(e.Rows("lstFolder")), Joined({folders / "a", folders / "b"}));
    const std::string shown = e.ui().texts().back();
    // The message has to carry the system's own error text, so the user learns the cause and not
    // just that something failed.
    QVERIFY2(shown.find(ErrorText(ENOSPC)) != std::string::npos, shown.c_str());
  }

  // A name with a wildcard is looked up by reading its parent folder; a read
  // that fails there must not end the editor.
  void unreadableListingOfAWildcardName_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("showing counts it as missing") << "show" << QString::fromUtf8(kMissing);
    QTest::newRow("adding refuses it") << "add" << QString::fromUtf8("そのフォルダには設定できません。");
  }

  void unreadableListingOfAWildcardName() {
    QFETCH(QString, action);
    QFETCH(QString, message);
    Editor e;
    TempDir folders;
    // "*" and "?" are ordinary characters in these directory names, and the directories really
    // exist; only the failing read makes them look absent.
    for (const char* name : {"a", "w*", "x?"}) MakeDirs(folders / name);
    const std::string before = Entry(kKindFolder, Folder(folders / "a")) +
                               Entry(kKindFolder, Folder(folders / "w*", {{kDelete, "1"}}));
    e.WriteCodeFile(before);
    QVERIFY(e.Open());
    e.ui().Clear();
    FaultInjectingFileSystem faulty;
    // Reading a directory fails with EIO, an input/output error. Open has already run, so the list
    // was filled normally.
    faulty.FailNth(FsCall::ReadDir, 1, EIO, true);
    {
      ScopedFileSystem use(faulty);
      if (action == "show") {
        // Row 1 is "w*", since "a" sorts first.
        e.List("lstFolder")->setCurrentRow(1);
      } else {
        e.ui().Pick(folders / "x?");
        e.Click("comAdd");
      }
    }
    QCOMPARE(QString::fromStdString(e.ui().texts().back()), message);
    QCOMPARE(e.CodeFile(), before);
    QCOMPARE(e.List("lstFolder")->count(), 2);
    // Counted as missing, the folder still shows its instructions, as any missing folder does.
    if (action == "show") QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
  }

  // The root, which Code.lst stores as the empty path, shows as "/" and is one
  // folder with the "/" that the picker returns.
  void rootFolderIsOneRow() {
    Editor e;
    const std::string code = Entry(kKindFolder, Folder("", {{kDelete, "1"}}));
    e.WriteCodeFile(code);
    QVERIFY(e.Open());
    QCOMPARE(Joined(e.Rows("lstFolder")), QString("/"));
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
    // The picker's "/" must match the stored empty path. Compared as plain text they would differ,
    // and a second row and record would appear.
    e.ui().Pick("/");
    e.Click("comAdd");
    QCOMPARE(e.List("lstFolder")->count(), 1);
    QCOMPARE(e.CodeFile(), code);
  }

  // A Code.lst that breaks off: the folders before the damage are shown and
  // can be read and copied, but nothing is written behind the damage until
  // the file is repaired.
  void damagedCodeFileRefusesChanges() {
    Editor e;
    TempDir folders;
    MakeDirs(folders / "a");
    MakeDirs(folders / "new");
    const std::string intact = Entry(kKindFolder, Folder(folders / "a", {{kDelete, "1"}}));
    std::string damaged = intact + Entry(kKindFolder, Folder(folders / "b"));
    // Cutting three bytes leaves the second record incomplete while the first stays whole, so only
    // "a" can be listed.
    damaged.resize(damaged.size() - 3);
    e.WriteCodeFile(damaged);
    QVERIFY(e.Open());
    QCOMPARE(Joined(e.Rows("lstFolder")), Joined({folders / "a"}));
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
    QVERIFY(QString::fromStdString(e.ui().texts().at(0)).startsWith(QString::fromUtf8("Code.lst は途中から壊れています。")));

    const char* const refused = "Code.lst が壊れているため、変更できません。";
    // Forgets the warning given at load, so the messages counted below come from the three refused
    // actions.
    e.ui().Clear();
    e.ui().Pick(folders / "new");
    e.Click("comAdd");
    // Confirms the option's warning; the tick then counts as a change and turns comSave on, which
    // its click needs.
    e.ui().AnswerYes();
    e.Option(0)->click();
    e.Click("comSave");
    e.Click("comDel");
    // Adding, saving and removing are each refused with the reason.
    std::vector<std::string> messages;
    // The option's confirmation is recorded as well, but as a different kind. Filtering on Message
    // leaves the three refusals: from comAdd, comSave and comDel.
    for (const auto& [kind, text] : e.ui().shown()) {
      if (kind == ScriptedInteraction::Shown::Message) messages.push_back(text);
    }
    QCOMPARE(messages.size(), std::size_t(3));
    for (const std::string& message : messages) QVERIFY(message.starts_with(refused));
    // Equal to the damaged bytes: the refused actions neither extend the file nor trim the broken
    // tail.
    QCOMPARE(e.CodeFile(), damaged);
    QCOMPARE(e.List("lstFolder")->count(), 1);

    // Repaired while the editor is open: changes go through again.
    e.WriteCodeFile(intact);
    // The same window is still open, so the file's state has to be looked at anew for each change
    // and not remembered from the load.
    e.ui().Pick(folders / "new");
    e.Click("comAdd");
    QCOMPARE(e.List("lstFolder")->count(), 2);
    // The old record stays at the front unchanged and the new one follows it.
    QVERIFY(e.CodeFile().starts_with(intact) && e.CodeFile().size() > intact.size());
  }

  void removeFolder() {
    Editor e;
    TempDir folders;
    for (const char* name : {"a", "B", "b", "c"}) MakeDirs(folders / name);
    const std::string kept = Entry(kKindKept, Folder("/kept"));
    // The file order c, B, a, b differs from the row order, so removing by row position would hit
    // the wrong record. The lone byte 01 in front of B's record is gone after the removal, while
    // the kept entry stays.
    e.WriteCodeFile(Entry(kKindFolder, Folder(folders / "c")) + kept + std::string("\x01", 1) +
                    Entry(kKindFolder, Folder(folders / "B", {{kDelete, "9"}})) +
                    Entry(kKindFolder, Folder(folders / "a", {{kDelete, "1"}})) +
                    Entry(kKindFolder, Folder(folders / "b")));
    QVERIFY(e.Open());
    // Rows a, B, b, c: removing "B" drops B's record alone; b in other letter case stays.
    e.List("lstFolder")->setCurrentRow(1);
    e.Click("comDel");
    QVERIFY(e.ui().shown().empty());  // no confirmation
    // The records that stay keep their file order c, a, b; removing one does not sort the file.
    QCOMPARE(e.CodeFile(), Entry(kKindFolder, Folder(folders / "c")) + kept +
                               Entry(kKindFolder, Folder(folders / "a", {{kDelete, "1"}})) +
                               Entry(kKindFolder, Folder(folders / "b")));
    // The first row of what remains is shown.
    QCOMPARE(e.List("lstFolder")->currentRow(), 0);
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));

    // Removing down to nothing leaves an empty list and nothing to act on.
    while (e.List("lstFolder")->count() > 0) e.Click("comDel");
    // The kept entry is not a folder, so it outlives every removal.
    QCOMPARE(e.CodeFile(), kept);
    QVERIFY(!e.Button("comDel")->isEnabled());
    QVERIFY(!e.Button("comSave")->isEnabled());
    QVERIFY(!e.Button("comView")->isEnabled());
    QVERIFY(e.List("lstFolder")->isEnabled());
  }

  // The core keeps names as bytes: a path or row that is not UTF-8 comes back
  // from the window exactly as it went in.
  void bytesThatAreNotUtf8SurviveAddSaveAndRemove() {
    Editor e;
    TempDir folders;
    // Neither name is valid UTF-8: 0xFF and 0xFE never occur in it, and 0xC3 needs a following
    // byte. A detour through ordinary text would replace such bytes, and the folder would no
    // longer be found.
    const std::string stored = folders / "d\xff\xc3";
    const std::string picked = folders / "e\xfe";
    MakeDirs(stored);
    MakeDirs(picked);
    // The arguments are broken in two ways: 0x80 is a continuation byte without a start, and E3 81
    // is a three-byte character cut after its second byte.
    const std::vector<std::pair<int, std::string>> program = {{kGetFile, "1, \"\x80*.tmp\""},
                                                              {kComment, "\xe3\x81 half"},
                                                              {kDelete, "1"}};
    e.WriteCodeFile(Entry(kKindFolder, Folder(stored, program)));
    QVERIFY(e.Open());
    QCOMPARE(e.window().folderPage().loadedCode(),
             std::string("GetFile 1, \"\x80*.tmp\"\r' \xe3\x81 half\rDelete 1\r"));

    e.ui().Pick(picked);
    e.Click("comAdd");
    FolderCode added = Folder(picked);
    added.updated = NowDate();
    QCOMPARE(e.CodeFile(), Entry(kKindFolder, Folder(stored, program)) + Entry(kKindFolder, added));
    // RowBytes is used because the row's display text cannot hold these bytes.
    QCOMPARE(RowBytes(e.List("lstFolder")->currentItem()), picked);

    // "d" sorts before "e", so row 0 is the stored folder and row 1 the picked one.
    e.List("lstFolder")->setCurrentRow(0);
    e.ui().AnswerYes();
    e.Option(0)->setChecked(true);
    e.Click("comSave");
    // Expects the same instructions with option bit 1 set and a fresh stamp: saving must not
    // change the broken bytes in the arguments.
    FolderCode saved = Folder(stored, program, 1);
    saved.updated = NowDate();
    // A saved record moves to the end of the file, so the added folder now comes first, although
    // the rows keep their order.
    QCOMPARE(e.CodeFile(), Entry(kKindFolder, added) + Entry(kKindFolder, saved));

    e.List("lstFolder")->setCurrentRow(1);
    e.Click("comDel");
    QCOMPARE(e.CodeFile(), Entry(kKindFolder, saved));
    // With the picked folder removed, the remaining row becomes current under its exact bytes.
    QCOMPARE(RowBytes(e.List("lstFolder")->currentItem()), stored);
    // Both folders were found on disk under their exact names.
    const std::vector<std::string> shown = e.ui().texts();
    // The missing-folder message at any point would mean that a name was altered before it was
    // looked up.
    QVERIFY(std::find(shown.begin(), shown.end(), kMissing) == shown.end());
  }

  void optionWarning_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("yes");
    for (int box = 0; box < 4; ++box) {
      // Four boxes with two answers give eight rows, each with the box number in its tag.
      QTest::addRow("box %d answered yes", box) << box << true;
      QTest::addRow("box %d answered no", box) << box << false;
    }
  }

  void optionWarning() {
    QFETCH(int, box);
    QFETCH(bool, yes);
    // Indexed by box number, so the order must match the boxes: files in subfolders, the
    // subfolders themselves, the user's protection, the system's protection.
    const char* warnings[4] = {
        "ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする\r\n\r\n全てのサブフォルダのファイルが削除対象になります。サブフォルダに"
        "システムに必要な削除該当ファイルがないか、必ず確認してください。\r\n\r\nよろしいですか？",
        "ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する\r\n\r\n全てのサブフォルダ自体が削除対象になります。メインフォルダは削除しません。"
        "サブフォルダが削除しても安全なものかどうか、必ず確認してください。\r\n\r\nよろしいですか？",
        "ユーザー設定の拡張子制限解除\r\n\r\nユーザーが設定した全てのファイル削除制限を外します。設定した削除禁止"
        "ファイル名は無効になります。特に必要のない場合は外さないでください。\r\n\r\nよろしいですか？",
        "システム既定の拡張子制限解除\r\n\r\nシステムが設定した全てのファイル削除制限を解除します。既定の削除禁止"
        "ファイル名も削除可能になります。特に必要のない場合は外さないでください。\r\n\r\nよろしいですか？",
    };
    Editor e;
    TempDir folder;
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder.path())));
    QVERIFY(e.Open());
    if (yes) e.ui().AnswerYes(); else e.ui().AnswerNo();
    // Clicks near the left edge, on the box itself, so that the warning is reached by a real
    // click.
    QTest::mouseClick(e.Option(box), Qt::LeftButton, {}, QPoint(5, e.Option(box)->height() / 2));
    QCOMPARE(e.ui().texts(), std::vector<std::string>{warnings[box]});
    QCOMPARE(e.ui().questionIcons().front(), MessageIcon::Stop);
    // Answering no takes the tick back, so an option is never on without consent.
    QCOMPARE(e.Option(box)->isChecked(), yes);
    // Holds for both answers: comSave comes on even when the tick was taken back.
    QVERIFY(e.Button("comSave")->isEnabled());
    // Clearing a ticked box asks nothing.
    e.ui().Clear();
    // No answer is queued here. After a no the box is already clear, so this line changes
    // something only in the rows answered yes.
    e.Option(box)->setChecked(false);
    QVERIFY(e.ui().shown().empty());
  }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(FolderPageTest)
#include "folder_page_test.moc"
