/*
 * Runs UpgradeSettings on a settings store, a temporary program directory and a scripted user,
 * then checks the messages, the stored version and Code.lst. After the user confirms, step A turns
 * the folder texts in the store into records of the 2.00 form in Code.lst, step B rewrites them in
 * the current form, and 210 is stored last. The starting version decides which steps run. Later
 * tests break this path at one point, by a refusal, a damaged file, a failing file call or a
 * refused store write, and check what is kept for the next start.
 */
#include "settings/upgrade.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include <unistd.h>

#include "engine/code_file.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "platform/program_file.h"
#include "startup_fixture.h"
#include "support/fault_injection.h"

namespace quill {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::Seen;
using testing::WriteFile;

const char kWelcome[] = "新規ご利用ありがとうございます。末永く使ってくださいませ。";
const char kDamaged[] = "バージョン情報が壊れています。起動できません。";
const char kRefused[] = "実行を中止します。";
const char kStepA[] = "1.65 --> 2.00 完了";
const char kStepB[] = "2.00 --> 2.10 完了";
const char kOldLogs[] =
    "Quillsweept が Ver2.10 になる際にログの形式が変更されたため、正常に読み込めません。エラーになる可能性もあるので削除します。";

// The leading "Q " is what Seen puts before a Yes/No question, so Confirm("1.65") matches only a
// question whose text begins "Ver 1.65 --> 2.10", not a plain message with the same words.
std::string Confirm(const std::string& from) {
  return "Q Ver " + from + " --> 2.10\r\n\r\nコンパイルを開始してよろしいですか。";
}
std::string Closing(const std::string& from) {
  return "コンパイルは完了しました。いままで Version " + from + " のご利用ありがとうございました。m(_ _)m";
}

// One kind-5 entry, written field by field: the 2.00 form lacks the fourth flag.
std::string Record(const std::string& path, double updated, const std::vector<std::uint8_t>& opcodes,
                   const std::vector<std::string>& arguments, bool form200, std::int16_t flag = 0) {
  PackedWriter w;
  w.Byte(5);
  w.String(path);
  w.Int16(flag);
  w.Int16(flag);
  w.Int16(flag);
  // The fourth flag is 0 whatever flag is. With flag -1, an expected record therefore shows that
  // the conversion fills in 0 and does not copy one of its neighbours.
  if (!form200) w.Int16(0);
  w.Date(updated);
  w.ByteArray(opcodes);
  w.StringArray(arguments);
  return w.Take();
}

// Keeps a copy of Code.lst as it is when a given message shows.
class SnapshotInteraction : public testing::ScriptedInteraction {
 public:
  SnapshotInteraction(std::string message, std::string file) : message_(std::move(message)), file_(std::move(file)) {}
  void ShowMessage(const Message& text) override {
    // The copy is taken when step A reports that it is done, before step B rewrites the file.
    // "<not shown>" left in snapshot means the message never came, while "<missing>" means it came
    // without a file, so a failing comparison tells the two apart.
    if (text.Japanese() == message_) snapshot = Exists(file_) ? ReadFile(file_) : "<missing>";
    ScriptedInteraction::ShowMessage(text);
  }
  std::string snapshot = "<not shown>";

 private:
  std::string message_, file_;
};

class UpgradeTest : public testing::StartupFixture {
 protected:
  // The fixture's clock starts at the same 1'800'000'000, so records that step A stamps with the
  // current time carry exactly this date. The two numbers have to change together.
  double Now() const { return OleDateFromTime(1'800'000'000); }
};

// Versions 165 and 166 take both steps, 167 and 200 only step B, and 205 and 209 neither, though
// these still ask, say goodbye and store 210. A missing version or 0 counts as a new user. The
// others up to 164, and text that is no number, end the program with the stored value left as it
// was.
TEST_F(UpgradeTest, EveryStoredVersionTakesItsPath) {
  struct Row {
    const char* name;
    std::optional<std::string> version;
    bool answer;
    std::vector<std::string> messages;
    bool ends;
    // The return value of UpgradeSettings; not looked at when ends is true, since the call throws
    // then.
    bool converted;
    std::string versionAfter;
  };
  const Row rows[] = {
      {"no version", std::nullopt, false, {kWelcome}, false, false, "210"},
      {"zero", "0", false, {kWelcome}, false, false, "210"},
      {"damaged", "120", false, {kDamaged}, true, false, "120"},
      {"negative", "-5", false, {kDamaged}, true, false, "-5"},
      {"not a number", "2.1", false, {kDamaged}, true, false, "2.1"},
      {"just below the texts", "164", false, {kDamaged}, true, false, "164"},
      {"1.65", "165", true, {Confirm("1.65"), kStepA, kStepB, Closing("1.65")}, false, true, "210"},
      {"1.66", "166", true, {Confirm("1.66"), kStepA, kStepB, Closing("1.66")}, false, true, "210"},
      {"1.67", "167", true, {Confirm("1.67"), kStepB, Closing("1.67")}, false, true, "210"},
      {"2.00", "200", true, {Confirm("2.00"), kStepB, Closing("2.00")}, false, true, "210"},
      {"2.05", "205", true, {Confirm("2.05"), Closing("2.05")}, false, true, "210"},
      {"2.09", "209", true, {Confirm("2.09"), Closing("2.09")}, false, true, "210"},
      {"current", "210", false, {}, false, false, "210"},
      {"refused at 1.65", "165", false, {Confirm("1.65"), kRefused}, true, false, "165"},
      {"refused at 2.00", "200", false, {Confirm("2.00"), kRefused}, true, false, "200"},
  };
  for (const auto& row : rows) {
    testing::TempDir dir;
    store.RemoveApplication("Quillsweep");
    testing::ScriptedInteraction user;
    if (row.version) Seed("Quillsweep", "System", kVersionKey, *row.version);
    // An answer is queued only when the row expects a question first, so answer has no effect in
    // the other rows.
    if (!row.messages.empty() && row.messages[0].starts_with("Q ")) (row.answer ? user.AnswerYes() : user.AnswerNo());
    // This text holds no byte 5 or 6, the kinds used for entries here, so step B can pass over it
    // as stray bytes instead of failing on a damaged entry.
    WriteFile(dir / "Code.lst", "untouched");
    AppContext here{dir.path(), store, user};
    if (row.ends) {
      EXPECT_THROW(UpgradeSettings(here), EndProgram) << row.name;
    } else {
      EXPECT_EQ(UpgradeSettings(here), row.converted) << row.name;
    }
    EXPECT_EQ(Seen(user), row.messages) << row.name;
    EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), row.versionAfter) << row.name;
    // In this table step A never runs without step B after it, so looking for step B's message
    // alone finds the rows in which Code.lst may change.
    const bool stepRan = std::find(row.messages.begin(), row.messages.end(), kStepB) != row.messages.end();
    if (!stepRan) {
      EXPECT_EQ(ReadFile(dir / "Code.lst"), "untouched") << row.name;
    }
  }
}

TEST_F(UpgradeTest, FolderTextsBecomeRecordsOfThe200FormThenOfTheCurrentForm) {
  // The snapshot catches the state between the two steps, which the final file no longer shows.
  SnapshotInteraction user(kStepA, File("Code.lst"));
  user.AnswerYes();
  AppContext here{program.path(), store, user};
  WriteFile(File("Code.lst"), "an old file that step A replaces");
  Seed("Quillsweep", "System", kVersionKey, "165");
  Seed("Quillsweep", "Folders", "/data/TEMP", R"("*.tmp"+"*.bak"-"keep.bak";)");
  Seed("Quillsweep", "Folders", "/data/logs", R"("*.*":date>30:;)");
  Seed("Quillsweep", "System", "Left", "12");

  EXPECT_TRUE(UpgradeSettings(here));

  // Opcodes and arguments are parallel lists: each opcode belongs to the argument at the same
  // index. For /data/TEMP the two "+" patterns stand beside the 1s and the "-" pattern beside the
  // 3, in the order of the text.
  const std::vector<std::uint8_t> temp = {0, 1, 1, 3, 32};
  const std::vector<std::string> tempArgs = {"", R"(1,"*.tmp")", R"(1,"*.bak")", R"(1,"keep.bak")", "1"};
  const std::vector<std::uint8_t> logs = {0, 11, 1, 4, 12, 32};
  const std::vector<std::string> logsArgs = {"", "2", R"(2,"*.*")", "2,30", "1,2", "1"};
  // The same two records are expected twice, first without and then with the fourth flag, and in
  // the order the folders were stored. Whole-file equality also proves that nothing of the old
  // Code.lst was left in front of them.
  EXPECT_EQ(user.snapshot, Record("/data/TEMP", Now(), temp, tempArgs, true) +
                               Record("/data/logs", Now(), logs, logsArgs, true));
  EXPECT_EQ(ReadFile(File("Code.lst")), Record("/data/TEMP", Now(), temp, tempArgs, false) +
                                            Record("/data/logs", Now(), logs, logsArgs, false));
  // Only the converted section goes; other settings of the application, such as Left, stay.
  EXPECT_FALSE(store.ReadSection("Quillsweep", "Folders"));
  EXPECT_EQ(Get("Quillsweep", "System", "Left"), "12");
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "210");
  EXPECT_FALSE(Exists(File("Code.tmp")));
}

// Step A removes the old Code.lst even when it has no record to write, and step B must then accept
// that there is no file and still report its end.
TEST_F(UpgradeTest, NoFolderTextsLeaveNoCodeFile) {
  ui.AnswerYes();
  WriteFile(File("Code.lst"), "old");
  Seed("Quillsweep", "System", kVersionKey, "165");
  EXPECT_TRUE(UpgradeSettings(ctx));
  EXPECT_FALSE(Exists(File("Code.lst")));
  EXPECT_EQ(Seen(ui), (std::vector<std::string>{Confirm("1.65"), kStepA, kStepB, Closing("1.65")}));
}

TEST_F(UpgradeTest, The200CodeFileGainsTheFourthFlagKeepsKeptEntriesAndDropsStrayBytes) {
  const double when = 45000.25;
  // A kind-6 entry already has the current layout and is carried over byte for byte.
  std::string kept = Record("/kept", when, {0, 32}, {"", "1"}, false, -1);
  // The first byte is the entry's kind, so changing it makes a kind-6 entry of the same content.
  kept[0] = 6;
  // The stray byte lies between two entries, so /b arrives in the result only if reading goes on
  // after the byte instead of stopping there.
  const std::string before = Record("/a", when, {0, 1, 32}, {"", R"(1,"*.tmp")", "1"}, true, -1) + kept +
                             std::string(1, '\x09') + Record("/b", when, {0}, {""}, true);
  WriteFile(File("Code.lst"), before);
  // Step B builds its result in Code.tmp and renames it, so remains of an earlier run must not end
  // up in the new file.
  WriteFile(File("Code.tmp"), "left over");
  // The slashes are full-width characters, which a path does not treat as separators, so each log
  // is a single file in the program directory. The extension counts in either case, but notes.QS
  // has no date and must stay.
  WriteFile(File("2026／12／19.QS"), "old log");
  WriteFile(File("1999／01／02.qs"), "old log");
  WriteFile(File("notes.QS"), "not a daily log");
  Seed("Quillsweep", "System", kVersionKey, "200");
  ui.AnswerYes();

  EXPECT_TRUE(UpgradeSettings(ctx));

  EXPECT_EQ(ReadFile(File("Code.lst")), Record("/a", when, {0, 1, 32}, {"", R"(1,"*.tmp")", "1"}, false, -1) +
                                            kept + Record("/b", when, {0}, {""}, false));
  // Two logs are deleted, yet the notice about the old log format shows once, before step B
  // reports its end.
  EXPECT_EQ(Seen(ui), (std::vector<std::string>{Confirm("2.00"), kOldLogs, kStepB, Closing("2.00")}));
  EXPECT_FALSE(Exists(File("2026／12／19.QS")));
  EXPECT_FALSE(Exists(File("1999／01／02.qs")));
  EXPECT_TRUE(Exists(File("notes.QS")));
  EXPECT_FALSE(Exists(File("Code.tmp")));
}

TEST_F(UpgradeTest, ALogThatCannotBeDeletedIsReportedAndTheStartGoesOn) {
  WriteFile(File("2026／12／18.QS"), "old log");
  WriteFile(File("2026／12／19.QS"), "old log");
  Seed("Quillsweep", "System", kVersionKey, "200");
  ui.AnswerYes();
  testing::FaultInjectingFileSystem faulty;
  // The first unlink of the run has to be the one for the log of 12／18. The test thus relies on
  // that log being taken before 12／19 and on no other file being deleted earlier.
  faulty.FailNth(FsCall::Unlink, 1, EBUSY);
  {
    testing::ScopedFileSystem use(faulty);
    EXPECT_TRUE(UpgradeSettings(ctx));
  }
  EXPECT_EQ(Seen(ui), (std::vector<std::string>{Confirm("2.00"), kOldLogs,
                                                "「" + File("2026／12／18.QS") + "」を削除できませんでした。\r\n" +
                                                    ErrorText(EBUSY),
                                                kStepB, Closing("2.00")}));
  EXPECT_TRUE(Exists(File("2026／12／18.QS")));
  EXPECT_FALSE(Exists(File("2026／12／19.QS")));
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "210");
}

TEST_F(UpgradeTest, ARefusedOrFailedConversionLeavesStoreAndFilesAsTheyWere) {
  // With a two-byte length before the path, nine bytes hold the kind (1), the path (2 + 2) and two
  // flags (4), so the entry breaks off before its third flag.
  const std::string damaged = Record("/a", 1.0, {0}, {""}, true).substr(0, 9);
  struct Row {
    const char* name;
    const char* version;
    bool answer;
    std::string codeFile;
  };
  const Row rows[] = {
      {"refused at 1.65", "165", false, "untouched"},
      {"refused at 2.00", "200", false, "untouched"},
      {"damaged 2.00 code file", "200", true, damaged},
  };
  for (const auto& row : rows) {
    testing::TempDir dir;
    store.RemoveApplication("Quillsweep");
    Seed("Quillsweep", "System", kVersionKey, row.version);
    Seed("Quillsweep", "Folders", "/data", R"("*.tmp";)");
    WriteFile(dir / "Code.lst", row.codeFile);
    // In the damaged row the log shows that step B fails on the code file before it deletes any
    // logs.
    WriteFile(dir / "2026／12／19.QS", "log");
    const auto storeBefore = testing::DumpStore(storePath);
    testing::ScriptedInteraction user;
    row.answer ? user.AnswerYes() : user.AnswerNo();
    AppContext here{dir.path(), store, user};
    // A refusal ends the program with EndProgram, while a conversion that fails after a Yes throws
    // QuillError.
    if (row.answer) {
      EXPECT_THROW(UpgradeSettings(here), QuillError) << row.name;
    } else {
      EXPECT_THROW(UpgradeSettings(here), EndProgram) << row.name;
    }
    EXPECT_EQ(testing::DumpStore(storePath), storeBefore) << row.name;
    EXPECT_EQ(ReadFile(dir / "Code.lst"), row.codeFile) << row.name;
    EXPECT_TRUE(Exists(dir / "2026／12／19.QS")) << row.name;
  }
}

TEST_F(UpgradeTest, ADamaged200CodeFileIsNamedAndMovingItAsideLetsTheNextStartPass) {
  Seed("Quillsweep", "System", kVersionKey, "200");
  WriteFile(File("Code.lst"), Record("/a", 1.0, {0}, {""}, true).substr(0, 9));
  // One answer for each start: the first leaves version 200 in the store, so the second asks
  // again.
  ui.AnswerYes().AnswerYes();
  try {
    UpgradeSettings(ctx);
    ADD_FAILURE() << "converted";
  } catch (const QuillError& e) {
    EXPECT_EQ(std::string(e.what()),
              "「" + File("Code.lst") + "」が壊れているため、Ver2.10 の形式に変換できません。"
              "このファイルを別の場所へ移すか名前を変えてから、もう一度起動してください。"
              "登録されていたフォルダは、そのあと設定し直してください。");
  }
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "200");

  // Once the damaged file is out of the way, step B finds no Code.lst and the upgrade can reach
  // 210.
  ASSERT_EQ(std::rename(File("Code.lst").c_str(), File("Code.lst.damaged").c_str()), 0);
  EXPECT_TRUE(UpgradeSettings(ctx));
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "210");
}

TEST_F(UpgradeTest, ALinkInPlaceOfTheConversionLockIsNotFollowed) {
  Seed("Quillsweep", "System", kVersionKey, "165");
  Seed("Quillsweep", "Folders", "/data", R"("*.tmp";)");
  const std::string lock = storePath + ".lock";
  const std::string target = config / "created-through-the-link";
  // The link points to a file that does not exist. If creating the lock went through the link,
  // that file would appear, which the check on target below would show.
  ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
  ui.AnswerYes();
  try {
    UpgradeSettings(ctx);
    ADD_FAILURE() << "converted";
  } catch (const QuillError& e) {
    EXPECT_EQ(std::string(e.what()), NotRegularFileText(lock));
  }
  EXPECT_FALSE(Exists(target));
  EXPECT_FALSE(Exists(File("Code.lst")));
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "165");
}

TEST_F(UpgradeTest, AConversionBrokenOffAfterStepAKeepsTheFolderTextsForTheRetry) {
  Seed("Quillsweep", "System", kVersionKey, "165");
  Seed("Quillsweep", "Folders", "/data", R"("*.tmp";)");
  ui.AnswerYes().AnswerYes();
  testing::FaultInjectingFileSystem faulty;
  faulty.FailNth(FsCall::Rename, 1, EIO);  // step B's Code.tmp -> Code.lst
  {
    testing::ScopedFileSystem use(faulty);
    EXPECT_THROW(UpgradeSettings(ctx), QuillError);
  }
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "165");
  // The folder texts are still there although step A had finished, so they may be removed only
  // after step B has succeeded. Dropping them earlier would leave the retry from 165 nothing to
  // convert.
  EXPECT_EQ(store.ReadSection("Quillsweep", "Folders"), (SettingPairs{{"/data", R"("*.tmp";)"}}));

  EXPECT_TRUE(UpgradeSettings(ctx));
  // A single record shows that the retry started Code.lst afresh and did not append to what the
  // first run had left.
  EXPECT_EQ(testing::ReadFile(File("Code.lst")),
            Record("/data", Now(), {0, 1, 32}, {"", R"(1,"*.tmp")", "1"}, false));
  EXPECT_FALSE(store.ReadSection("Quillsweep", "Folders"));
}

TEST_F(UpgradeTest, ACodeFileThatStepACannotDeleteStopsTheStartUntouched) {
  // Records appended to a Code.lst that stayed would mix with its old entries,
  // and every retry would append them again.
  const std::string old = Record("/kept", 45000.25, {0, 32}, {"", "1"}, false);
  WriteFile(File("Code.lst"), old);
  Seed("Quillsweep", "System", kVersionKey, "165");
  Seed("Quillsweep", "Folders", "/data", R"("*.tmp";)");
  const auto storeBefore = testing::DumpStore(storePath);
  ui.AnswerYes();
  testing::FaultInjectingFileSystem faulty;
  // The first unlink is step A's attempt to remove the old Code.lst.
  faulty.FailNth(FsCall::Unlink, 1, EPERM);
  {
    testing::ScopedFileSystem use(faulty);
    EXPECT_THROW(UpgradeSettings(ctx), QuillError);
  }
  EXPECT_EQ(ReadFile(File("Code.lst")), old);
  EXPECT_EQ(testing::DumpStore(storePath), storeBefore);
  // Neither step's message shows, so the start stopped inside step A.
  EXPECT_EQ(Seen(ui), std::vector<std::string>{Confirm("1.65")});
}

TEST_F(UpgradeTest, ACodeFileConvertedBeforeABrokenOffVersionWriteIsKept) {
  const double when = 45000.25;
  std::string kept = Record("/kept", when, {0, 32}, {"", "1"}, false, -1);
  kept[0] = 6;
  WriteFile(File("Code.lst"), Record("/a", when, {0, 1, 32}, {"", R"(1,"*.tmp")", "1"}, true, -1) + kept +
                                  std::string(1, '\x09'));
  const std::string converted = Record("/a", when, {0, 1, 32}, {"", R"(1,"*.tmp")", "1"}, false, -1) + kept;
  Seed("Quillsweep", "System", kVersionKey, "200");
  // The store refuses the version write, as a start that breaks off right after step B's rename.
  auto exec = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  // A trigger is part of the database itself, so one created over this separate connection also
  // stops updates made through the store's own.
  exec("CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = '' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ui.AnswerYes();
  EXPECT_THROW(UpgradeSettings(ctx), QuillError);
  // This is the state under test: the file already has the current form while the store still says
  // 200. The retry is meaningful only if both hold, hence the assertions.
  ASSERT_EQ(ReadFile(File("Code.lst")), converted);
  ASSERT_EQ(Get("Quillsweep", "System", kVersionKey), "200");

  exec("DROP TRIGGER refuse");
  ui.Clear();
  ui.AnswerYes();
  EXPECT_TRUE(UpgradeSettings(ctx));
  EXPECT_EQ(Seen(ui), (std::vector<std::string>{Confirm("2.00"), kStepB, Closing("2.00")}));
  // The second run of step B must leave the entries alone. Read as the 2.00 form, /a would have
  // its fourth flag taken for the first two bytes of the date, and everything after it would
  // shift.
  EXPECT_EQ(ReadFile(File("Code.lst")), converted);
  EXPECT_EQ(Get("Quillsweep", "System", kVersionKey), "210");
}

}  // namespace
}  // namespace quill
