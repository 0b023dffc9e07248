// The whole start of the deleter over an old store: guard, migration,
// upgrade with recompilation, then the run with the compiled program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/ole_date.h"
#include "run/run_driver.h"
#include "run_test_support.h"
#include "settings/settings_store.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

using ::testing::ElementsAre;

TEST(StartupIntegration, AVersion165FolderTextIsCompiledAndThenCleaned) {
  // Set from local time, so the log's date is the same in whichever time zone the test runs.
  ManualClock clock(TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 9, 0, 0})));
  SetClock(&clock);
  // Declared after clock and so destroyed before it: the global pointer is cleared while the clock
  // still exists, even if the test leaves early.
  struct Restore {
    ~Restore() { SetClock(nullptr); }
  } restore;
  TempDir programDir, settingsDir, work;
  const std::string folder = work / "temp";
  WriteFile(folder + "/a.tmp", "aaa");
  WriteFile(folder + "/b.txt", "b");
  SettingsStore store(settingsDir / "settings.sqlite3");
  // The old version number and a folder rule still held as text are what make the start ask,
  // upgrade and compile.
  store.WriteSetting("Quillsweep", "System", kVersionKey, "165");
  store.WriteSetting("Quillsweep", "Folders", folder, "\"*.tmp\";");
  ScriptedInteraction ui;
  // The single scripted answer; Exhausted() below shows that it was used.
  ui.AnswerYes();
  AppContext ctx{programDir.path(), store, ui};
  RecordingWindow window;

  RunQuillrun(ctx, window);

  EXPECT_TRUE(ui.Exhausted());
  EXPECT_EQ(ui.shown().front().kind, ScriptedInteraction::Shown::Question);
  EXPECT_THAT(ui.texts(), ElementsAre("Ver 1.65 --> 2.10\r\n\r\nコンパイルを開始してよろしいですか。",
                                      "1.65 --> 2.00 完了", "2.00 --> 2.10 完了",
                                      "コンパイルは完了しました。いままで Version 1.65 "
                                      "のご利用ありがとうございました。m(_ _)m"));
  // Both upgrade steps ran, 165 to 200 to 210, and the text rules are gone from the store.
  EXPECT_EQ(store.ReadSetting("Quillsweep", "System", kVersionKey, ""), "210");
  EXPECT_FALSE(store.ReadSection("Quillsweep", "Folders").has_value());
  EXPECT_FALSE(Exists(folder + "/a.tmp"));
  EXPECT_TRUE(Exists(folder + "/b.txt"));
  // The log's name has full-width slashes, as a plain one would separate directories. The counts
  // 1/1/0/0 mean one file examined and one deleted: b.txt, which does not match *.tmp, is not
  // counted as examined.
  EXPECT_THAT(Describe(ParseLog(ReadFile(programDir / "2026／12／20.QS")), work.path() + "/"),
              ElementsAre("START", "FILE temp/a.tmp 1 削除しました",
                          "FOLDER temp 1 フォルダレベルは正常終了しました 1/1/0/0",
                          "RUN 1 プログラムレベルは正常終了しました"));
}

}  // namespace
}  // namespace quill::testing
