/*
 * Exercises the takeover of Ombrevane's settings by its two successors, Quillsweep and Halloquist.
 * Each test seeds a store, queues the user's answers, runs the migration alone or the whole
 * start-up, then compares the messages shown in order, the stored settings and the files left in
 * the program folder. The order matters throughout: the confirmation comes first, then the version
 * steps, then the split, and only afterwards the compile at start-up. The tests also cover the
 * ways out, where a refusal, a declined question or a store failure must leave a known state.
 */
#include "settings/migration.h"

#include <cerrno>

#include "platform/errors.h"
#include "settings/startup_guard.h"
#include "startup_fixture.h"
#include "support/fault_injection.h"

namespace quill {
namespace {

using testing::Exists;
using testing::Seen;
using testing::WriteFile;

// The texts are written out in full, so that a changed wording or line break makes the tests fail.
const std::string kRefusal = "バージョン情報が壊れています。Ombrevaneの情報を受け継ぐことはできません。";
// The leading "Q " marks a question in the list Seen returns; a test has to queue an answer for
// each one it expects.
const std::string kConfirmation = "Q " "拙作のOmbrevaneのご使用ありがとうございます。本シリーズはV2.00になるにあたって、２つのソフトへと分割されましたので、設定を分割しなければなりません。分離するとバージョンを書き換えなくてもOmbrevaneは使用できなくなります。" "\r\n\r\n" "また、分離後にコンパイルも自動で行います。" "\r\n\r\n\r\n" "分離 & コンパイルを開始してよろしいですか？";
const std::string kAborted = "実行を中止しました。";
const std::string kStep130 = "Ombrevane  1.30 --> 1.40 完了";
const std::string kStep140 = "Ombrevane  1.40 --> 1.52 完了";
const std::string kDelList = "Q " "Ver1.60 になる際にログの形式が大幅に変更されたため、DelList.txtが使用されることは今後ありません。あっても特別に役に立つわけではないので、削除してもよろしいですか？" "\r\n\r\n" "｢ＯＫ｣を押すと、DelList.txt を削除します。";
const std::string kStep152 = "Ombrevane  1.52 --> 1.60 完了";
// One message holds both the warning about date conditions and the completion line, so this step
// adds a single entry to the expected list.
const std::string kStep161 = "Ver1.61 までの Ombrevane では、日付指定のルーチンが超バグもんでした m(_ _)m　このため、皆様の設定では正しく動くとヤバい場合があるかもしれませんので、一度「参照」などでご確認ください。" "\r\n\r\n" "Ombrevane  1.60 --> 1.65 完了";
const std::string kSplitStarts = "これより分離を開始します。";
const std::string kRecycleBin = "Ombrevaneでごみ箱のクリアが設定されていますが、Quillsweepでは安全対策のために全てのファイルを削除することはできません。Halloquistではその機能を備えていません。ごみ箱の定期削除する場合にはその手のツールをお使いいただくようお願いします。";
const std::string kOldLogs = "Quillsweep&Halloquistt が Ver2.00 になる際にログの形式が変更されたため、各ソフトで読み込めません。エラーになる可能性もあるので削除します。";
const std::string kSplitDone = "分離は完了しました。このあと各ソフトのコンパイラが起動します。";

using Messages = std::vector<std::string>;
// Flattens the parts into one list, so a row without steps simply adds nothing between the
// confirmation and the split messages.
Messages Join(std::initializer_list<Messages> parts) {
  Messages out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class MigrationTest : public testing::StartupFixture {};

TEST_F(MigrationTest, EachPredecessorVersionPassesThroughTheLaterSteps) {
  struct Row {
    const char* name;
    const char* version;
    bool delList;  // DelList.txt exists (answered Yes unless keepDelList)
    Messages steps;
    bool keepDelList = false;  // the question is answered No
  };
  // A version enters at its own step and runs through all later ones: 140 skips the first message
  // but shows the rest. 155 no longer reaches the DelList.txt question, and from 162 on no step is
  // shown, yet the settings are still split.
  const Row rows[] = {
      {"1.30", "130", true, {kStep130, kStep140, kDelList, kStep152, kStep161}},
      {"1.30 without DelList.txt", "130", false, {kStep130, kStep140, kStep152, kStep161}},
      {"1.40", "140", true, {kStep140, kDelList, kStep152, kStep161}},
      {"1.52", "152", true, {kDelList, kStep152, kStep161}},
      {"1.52, DelList.txt kept on No", "152", true, {kDelList, kStep152, kStep161}, true},
      {"1.55", "155", true, {kStep161}},
      {"1.61", "161", false, {kStep161}},
      {"1.62", "162", true, {}},
      {"1.65", "165", false, {}},
      {"negative counts as very old", "-1", false, {kStep130, kStep140, kStep152, kStep161}},
  };
  for (const auto& row : rows) {
    testing::TempDir dir;
    // The round before left version 165 with both successors. Unless they are removed, the
    // migration would take this as a clash and refuse.
    store.RemoveApplication("Quillsweep");
    store.RemoveApplication("Halloquist");
    Seed("Ombrevane", "System", "Version", row.version);
    Seed("Ombrevane", "System", "Left", "30");
    if (row.delList) WriteFile(dir / "DelList.txt", "old log");
    testing::ScriptedInteraction user;
    user.AnswerYes();
    // The answers are used in the order they are queued: the confirmation first, then the
    // DelList.txt question. The second is queued only if that question will come, which takes both
    // the file and a version of 152 or lower.
    if (row.delList && std::stoi(row.version) <= 152) row.keepDelList ? user.AnswerNo() : user.AnswerYes();
    AppContext here{dir.path(), store, user};

    EXPECT_TRUE(MigratePredecessor(here)) << row.name;

    EXPECT_EQ(Seen(user), Join({{kConfirmation}, row.steps, {kSplitStarts, kSplitDone}})) << row.name;
    // Both successors start at 165 whatever version came in; the climb to 210 belongs to the
    // start-up steps that follow the migration.
    EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "165") << row.name;
    EXPECT_EQ(Get("Halloquist", "System", kVersionKey), "165") << row.name;
    EXPECT_EQ(Get("Quillsweep", "System", "Left"), "30") << row.name;
    EXPECT_EQ(Get("Halloquist", "System", "Left"), "30") << row.name;
    EXPECT_EQ(Get("Ombrevane", "System", "Version"), "<none>") << row.name;
    if (row.delList) {
      // The file survives in two cases: the version is past 152, so nobody asked, or the user
      // answered No. For 155 it stays without a question; for 152 the answer decides.
      EXPECT_EQ(Exists(dir / "DelList.txt"), std::stoi(row.version) > 152 || row.keepDelList) << row.name;
    }
  }
}

TEST_F(MigrationTest, SplitsTheSettingsAndRefusesRecycleBinsOnce) {
  Seed("Ombrevane", "System", "Version", "165");
  Seed("Ombrevane", "System", "Top", "15");
  Seed("Ombrevane", "System", "WaitTime", "20");
  Seed("Ombrevane", "Folders", "C:/TEMP", R"("*.tmp";)");
  // A bin is recognised without regard to letter case, so both C:/RECYCLED and D:/Recycled are
  // dropped. The folder below a bin, C:/RECYCLED/SUB, is an ordinary entry and is kept.
  Seed("Ombrevane", "Folders", "C:/RECYCLED", R"("*.*";)");
  Seed("Ombrevane", "Folders", "D:/Recycled", R"("*.*";)");
  Seed("Ombrevane", "Folders", "C:/RECYCLED/SUB", R"("*.bak";)");
  ui.AnswerYes();

  EXPECT_TRUE(MigratePredecessor(ctx));

  // Two bins are dropped, but the notice about them comes once.
  EXPECT_EQ(Seen(ui), (Messages{kConfirmation, kSplitStarts, kRecycleBin, kSplitDone}));
  EXPECT_EQ(store.ReadSection("Quillsweep", "Folders"),
            (SettingPairs{{"C:/TEMP", R"("*.tmp";)"}, {"C:/RECYCLED/SUB", R"("*.bak";)"}}));
  EXPECT_FALSE(store.ReadSection("Halloquist", "Folders"));
  // Left falls back to 4 here and to 24 for the sibling.
  const std::pair<std::string, std::string> expected[] = {
      {"Quillsweep", "4"}, {"Halloquist", "24"}};
  // Top and WaitTime were seeded and reach both successors unchanged. Left was not, so each
  // successor gets its own default.
  for (const auto& [application, left] : expected) {
    EXPECT_EQ(Get(application, "System", "Left"), left) << application;
    EXPECT_EQ(Get(application, "System", "Top"), "15") << application;
    EXPECT_EQ(Get(application, "System", "WaitTime"), "20") << application;
    EXPECT_EQ(Get(application, "System", kVersionKey), "165") << application;
  }
  // No row of any section may remain under the old name, or the next start would find a
  // predecessor again.
  for (const auto& row : testing::DumpStore(storePath)) EXPECT_NE(std::get<0>(row), "Ombrevane");
}

TEST_F(MigrationTest, TextsOfVersion130BecomeSumsAndTheTemporaryFolderIsAdded) {
  Seed("Ombrevane", "System", "Version", "130");
  // In the old form ';' separates bare patterns. The conversion quotes each pattern and joins them
  // with '+', so *.tmp;*.bak becomes "*.tmp"+"*.bak"; while an empty text stays empty.
  Seed("Ombrevane", "Folders", "/data/a", "*.tmp;*.bak");
  Seed("Ombrevane", "Folders", "/data/b", "*.tmp;");
  Seed("Ombrevane", "Folders", "/data/c", "");
  Seed("Ombrevane", "Folders", tempFolder, "*.old");  // replaced by the added entry
  ui.AnswerYes();

  EXPECT_TRUE(MigratePredecessor(ctx));

  EXPECT_EQ(store.ReadSection("Quillsweep", "Folders"),
            (SettingPairs{{"/data/a", R"("*.tmp"+"*.bak";)"},
                          {"/data/b", R"("*.tmp"+)"},
                          {"/data/c", ""},
                          {tempFolder, R"("*.tmp";)"}}));
}

TEST_F(MigrationTest, NoUsableTemporaryFolderAddsNoEntry) {
  // Two unusable values: a single name of 300 characters, longer than the 255 bytes common file
  // systems allow, and the root folder. The size printed on failure, 301 or 1, tells which round
  // it was.
  for (const std::string& tmp : {"/" + std::string(300, 'x'), std::string("/")}) {
    store.RemoveApplication("Quillsweep");
    store.RemoveApplication("Halloquist");
    Seed("Ombrevane", "System", "Version", "130");
    setenv("TMPDIR", tmp.c_str(), 1);
    testing::ScriptedInteraction user;
    user.AnswerYes();
    AppContext here{program.path(), store, user};
    EXPECT_TRUE(MigratePredecessor(here));
    // Puts the fixture's folder back before the check, since the variable would otherwise stay
    // changed for whatever runs next in this process.
    setenv("TMPDIR", tempFolder.c_str(), 1);
    // No folders were seeded, so any section found here could only come from the added entry for
    // the temporary folder.
    EXPECT_FALSE(store.ReadSection("Quillsweep", "Folders")) << tmp.size();
  }
}

TEST_F(MigrationTest, NothingOfThePredecessorOrAClashWithASuccessor) {
  struct Row {
    const char* name;
    std::optional<std::string> predecessor, quillsweep, halloquist;
    Messages messages;
  };
  // An absent predecessor or one with version 0 counts as nothing to take over and passes
  // silently. Once there is a predecessor, a version stored for either successor, readable or not,
  // leads to the refusal, and so does a predecessor version that is not a whole number.
  const Row rows[] = {
      {"no settings at all", std::nullopt, std::nullopt, std::nullopt, {}},
      {"predecessor version 0", "0", std::nullopt, std::nullopt, {}},
      {"this system already ran", "140", "165", std::nullopt, {kRefusal}},
      {"the sibling already ran", "165", std::nullopt, "200", {kRefusal}},
      {"successor version not a number", "165", "x", std::nullopt, {kRefusal}},
      {"predecessor version not a number", "1.65", std::nullopt, std::nullopt, {kRefusal}},
      {"negative predecessor version beside this system", "-1", "210", std::nullopt, {kRefusal}},
      {"successors only", std::nullopt, "210", "165", {}},
  };
  for (const auto& row : rows) {
    for (const char* app : {"Ombrevane", "Quillsweep", "Halloquist"}) store.RemoveApplication(app);
    if (row.predecessor) {
      Seed("Ombrevane", "System", "Version", *row.predecessor);
      Seed("Ombrevane", "Folders", "/data", R"("*.tmp";)");
    }
    if (row.quillsweep) Seed("Quillsweep", "System", kVersionKey, *row.quillsweep);
    if (row.halloquist) Seed("Halloquist", "System", kVersionKey, *row.halloquist);
    auto expected = testing::DumpStore(storePath);
    // With a refusal the predecessor's settings are dropped, so the expected store is the old one
    // without its rows; the successors' rows stay as they were. Rows without a message expect no
    // change at all.
    std::erase_if(expected, [&](const auto& r) { return !row.messages.empty() && std::get<0>(r) == "Ombrevane"; });
    ui.Clear();

    // False tells the caller that no migration took place, for the refusals as well as for the
    // silent cases. Only a declined confirmation throws.
    EXPECT_FALSE(MigratePredecessor(ctx)) << row.name;

    EXPECT_EQ(Seen(ui), row.messages) << row.name;
    EXPECT_EQ(testing::DumpStore(storePath), expected) << row.name;
  }
}

TEST_F(MigrationTest, RefusedConfirmationChangesNothing) {
  Seed("Ombrevane", "System", "Version", "130");
  Seed("Ombrevane", "Folders", "/data", "*.tmp");
  WriteFile(File("DelList.txt"), "old");
  // The slashes in the log's name are full-width characters. They are part of the file name, not
  // folder separators, so the file lies directly in the program folder.
  WriteFile(File("2001／02／03.log"), "old");
  const auto before = testing::DumpStore(storePath);
  ui.AnswerNo();
  // Declining ends the program by exception instead of returning false, which keeps the caller
  // from going on to the later start-up steps.
  EXPECT_THROW(MigratePredecessor(ctx), EndProgram);
  EXPECT_EQ(Seen(ui), (Messages{kConfirmation, kAborted}));
  EXPECT_EQ(testing::DumpStore(storePath), before);
  EXPECT_TRUE(Exists(File("DelList.txt")));
  EXPECT_TRUE(Exists(File("2001／02／03.log")));
}

TEST_F(MigrationTest, TheOldLogFoundInAnotherLetterCaseIsTheOneDeleted) {
  // On a file system that tells letter case apart these are different files from DelList.txt, so
  // the code has to delete the name it found, not the spelling it looked for.
  for (const char* name : {"dellist.TXT", "DELLIST.TXT"}) {
    testing::TempDir dir;
    store.RemoveApplication("Quillsweep");
    store.RemoveApplication("Halloquist");
    Seed("Ombrevane", "System", "Version", "152");
    WriteFile(dir / name, "old log");
    testing::ScriptedInteraction user;
    user.AnswerYes().AnswerYes();
    AppContext here{dir.path(), store, user};

    EXPECT_TRUE(MigratePredecessor(here)) << name;

    EXPECT_EQ(Seen(user), (Messages{kConfirmation, kDelList, kStep152, kStep161, kSplitStarts, kSplitDone})) << name;
    EXPECT_FALSE(Exists(dir / name)) << name;
  }
}

TEST_F(MigrationTest, OldLogsAreAnnouncedAndDeletedAndAFailureIsReported) {
  Seed("Ombrevane", "System", "Version", "152");
  WriteFile(File("DelList.txt"), "old");
  WriteFile(File("2001／02／03.log"), "old");
  WriteFile(File("2001／02／04.LOG"), "old");
  WriteFile(File("notes.log"), "kept");
  ui.AnswerYes().AnswerYes();
  testing::FaultInjectingFileSystem faulty;
  // The numbers count the unlink calls: the first is for DelList.txt, the second for 03.log, which
  // succeeds, and the third for 04.LOG. The test therefore relies on the logs being deleted in
  // name order.
  faulty.FailNth(FsCall::Unlink, 1, EACCES);  // DelList.txt
  faulty.FailNth(FsCall::Unlink, 3, EBUSY);   // the second log
  {
    testing::ScopedFileSystem use(faulty);
    EXPECT_TRUE(MigratePredecessor(ctx));
  }
  const auto failed = [&](const std::string& name, int errnum) {
    return "「" + File(name) + "」を削除できませんでした。\r\n" + ErrorText(errnum);
  };
  // A file that cannot be deleted is reported at the point where it failed, and the migration goes
  // on to its end. The old logs are announced once, before the first of them is deleted.
  EXPECT_EQ(Seen(ui), (Messages{kConfirmation, kDelList, failed("DelList.txt", EACCES), kStep152, kStep161,
                                kSplitStarts, kOldLogs, failed("2001／02／04.LOG", EBUSY), kSplitDone}));
  EXPECT_TRUE(Exists(File("DelList.txt")));
  EXPECT_FALSE(Exists(File("2001／02／03.log")));
  EXPECT_TRUE(Exists(File("2001／02／04.LOG")));
  // Only logs named by a date are old logs; the extension alone is not enough for deletion.
  EXPECT_TRUE(Exists(File("notes.log")));
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "165");
}

TEST_F(MigrationTest, AStoreFailureDuringTheSplitLeavesThePredecessorWhole) {
  Seed("Ombrevane", "System", "Version", "130");
  Seed("Ombrevane", "Folders", "/data/a", "*.tmp;*.bak");
  Seed("Ombrevane", "Folders", "/data/b", "*.old");
  // The store refuses the second folder of the split, half-way through it.
  auto exec = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  // RAISE(ABORT) undoes just the failing insert. The first folder, /data/a, is already written by
  // then, so the store returns to its former state only if the whole migration runs in one
  // transaction.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.application = 'Quillsweep' "
       "AND NEW.key = '/data/b' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto before = testing::DumpStore(storePath);
  ui.AnswerYes();
  EXPECT_THROW(MigratePredecessor(ctx), QuillError);
  // The comparison covers the version steps too: the predecessor must be back at 130 with its
  // patterns unquoted, not only free of a half-done split.
  EXPECT_EQ(testing::DumpStore(storePath), before);

  exec("DROP TRIGGER refuse");
  ui.Clear();
  ui.AnswerYes();
  // The second try starts from the untouched old texts. Had the first left them converted, the
  // quoting and joining would be applied twice and the sums below would differ.
  EXPECT_TRUE(MigratePredecessor(ctx));
  EXPECT_EQ(store.ReadSection("Quillsweep", "Folders"),
            (SettingPairs{{"/data/a", R"("*.tmp"+"*.bak";)"}, {"/data/b", R"("*.old";)"}, {tempFolder, R"("*.tmp";)"}}));
}

TEST_F(MigrationTest, AStartAfterThePredecessorCompilesItsFolders) {
  Seed("Ombrevane", "System", "Version", "165");
  Seed("Ombrevane", "Folders", "/data/TEMP", R"("*.tmp";)");
  Seed("Ombrevane", "Folders", "C:/RECYCLED", R"("*.*";)");
  // One answer is for the migration's confirmation, the other for the compile question of the
  // start-up guard.
  ui.AnswerYes().AnswerYes();

  RunStartupSteps(ctx);

  // The migration leaves version 165, and the guard picks up from there, so its messages follow
  // directly and speak of 1.65 whatever the program's present version is.
  EXPECT_EQ(Seen(ui), (Messages{kConfirmation, kSplitStarts, kRecycleBin, kSplitDone,
                                "Q Ver 1.65 --> 2.10\r\n\r\nコンパイルを開始してよろしいですか。", "1.65 --> 2.00 完了",
                                "2.00 --> 2.10 完了",
                                "コンパイルは完了しました。いままで Version 1.65 のご利用ありがとうございました。m(_ _)m"}));
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "210");
  // After the compile the folders live in Code.lst alone and their texts are gone from the store.
  // The recycle bin was dropped during the split, so it must not turn up in the code either.
  EXPECT_FALSE(store.ReadSection("Quillsweep", "Folders"));
  const std::string code = testing::ReadFile(File("Code.lst"));
  EXPECT_NE(code.find("/data/TEMP"), std::string::npos);
  EXPECT_EQ(code.find("RECYCLED"), std::string::npos);

  // The next start finds everything done and shows nothing.
  ui.Clear();
  RunStartupSteps(ctx);
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(MigrationTest, AStartThatEndsOnTheWayWritesNothingAndRunsNoLaterStep) {
  struct Row {
    const char* name;
    std::optional<std::string> predecessor, quillsweep;
    Messages messages;
  };
  // The first row stops inside the migration. The second has no predecessor, passes it silently
  // and stops at the version check after it. Neither may reach the compile.
  const Row rows[] = {
      {"migration refused", "165", std::nullopt, {kConfirmation, kAborted}},
      {"this system's version not a number", std::nullopt, "1.65", {"バージョン情報が壊れています。起動できません。"}},
  };
  for (const auto& row : rows) {
    for (const char* app : {"Ombrevane", "Quillsweep", "Halloquist"}) store.RemoveApplication(app);
    if (row.predecessor) {
      Seed("Ombrevane", "System", "Version", *row.predecessor);
      Seed("Ombrevane", "Folders", "/data", R"("*.tmp";)");
    }
    if (row.quillsweep) Seed("Quillsweep", "System", kVersionKey, *row.quillsweep);
    // Stands in for compiled code from an earlier run: a compile that started after all would
    // replace or extend this text.
    WriteFile(File("Code.lst"), "untouched");
    const auto before = testing::DumpStore(storePath);
    ui.Clear();
    // Only the migration row asks a question; the broken version is merely announced.
    if (row.predecessor) ui.AnswerNo();

    EXPECT_THROW(RunStartupSteps(ctx), EndProgram) << row.name;

    EXPECT_EQ(Seen(ui), row.messages) << row.name;
    EXPECT_EQ(testing::DumpStore(storePath), before) << row.name;
    EXPECT_EQ(testing::ReadFile(File("Code.lst")), "untouched") << row.name;
  }
}

}  // namespace
}  // namespace quill
