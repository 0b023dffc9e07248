// 元に戻す in the history view on a real X server (Xvfb with openbox), in
// both languages: the run's button is reached with the keyboard and pressed,
// the dialog lists the files before anything moves, and its default button
// puts them back. QUILL_SHOTS=<folder> keeps the dialog's screenshots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor_on_x.h"
#include "support/log_builder.h"
#include "platform/clock.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "support/named_row.h"
#include "support/trashed_file.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

struct LanguageRow : quilltest::NamedRow {
  const char* lang;     // QUILLSWEEP_LANG; nullptr: the default, Japanese
  const char* history;  // the view's title, as xdotool matches it
  const char* dialog;   // the restore dialog's
  const char* shot;     // its screenshot's name
};

class RestoreOnX : public EditorOnX, public ::testing::WithParamInterface<LanguageRow> {
 protected:
  void SetUp() override {
    EditorOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!IsExecutable("/usr/bin/openbox") || !IsExecutable("/usr/bin/import"))
      GTEST_SKIP() << "openbox or import is missing";
    openbox.emplace(std::vector<std::string>{"/usr/bin/openbox"}, Env{{"DISPLAY", display}}, scratch);
    std::this_thread::sleep_for(500ms);
    env["XDG_DATA_HOME"] = data;
    if (GetParam().lang) env["QUILLSWEEP_LANG"] = GetParam().lang;
  }
  void TearDown() override {
    if (openbox) openbox->Kill();
  }

  void Keys(const std::string& window, const std::vector<std::string>& keys) {
    RunProgram({"/usr/bin/xdotool", "windowactivate", "--sync", window}, env, scratch, 10);
    std::this_thread::sleep_for(300ms);
    for (const std::string& key : keys) {
      RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", key}, env, scratch, 10);
      std::this_thread::sleep_for(200ms);
    }
  }
  void Shot(const std::string& window, const std::string& name) {
    const char* keep = std::getenv("QUILL_SHOTS");
    const std::string path = keep ? JoinPath(keep, name) : scratch + "/" + name;
    const Ran shot = RunProgram({"/usr/bin/import", "-frame", "-window", window, path}, env, scratch, 20);
    EXPECT_EQ(shot.status, 0) << shot.err;
  }

  std::string TrashedToday();

  std::string data = temp / "data", work = temp / "work";
  std::optional<Child> openbox;
};

TEST_P(RestoreOnX, TheRunsButtonShowsTheFilesAndTheDialogPutsThemBack) {
  const std::string day = TrashedToday();
  if (HasFatalFailure()) return;

  auto editor = Editor({"--history", day});
  const std::string history = WindowOf(GetParam().history);
  ASSERT_FALSE(history.empty()) << "the history view did not appear";
  std::this_thread::sleep_for(500ms);
  Shot(history, std::string(GetParam().shot) == "restore-dialog" ? "history-restore.png" : "history-restore-en.png");
  // Backwards from the chart, the first stop is the last run's 元に戻す.
  Keys(history, {"shift+Tab", "space"});
  const std::string dialog = WindowOf(GetParam().dialog);
  ASSERT_FALSE(dialog.empty()) << "the restore dialog did not appear";
  std::this_thread::sleep_for(500ms);
  Shot(dialog, std::string(GetParam().shot) + ".png");
  EXPECT_FALSE(Exists(work + "/report.tmp")) << "nothing moves before the question is answered";

  Keys(dialog, {"Return"});
  for (int i = 0; i < 50 && !Exists(work + "/report.tmp"); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadFile(work + "/report.tmp"), "report");
  EXPECT_EQ(ReadFile(work + "/cache/thumb.tmp"), "thumb");
  EXPECT_EQ(ReadFile(work + "/notes.tmp"), "new notes");
  EXPECT_EQ(ReadFile(data + "/Trash/files/notes.tmp"), "notes");
  std::this_thread::sleep_for(300ms);
  Shot(dialog, std::string(GetParam().shot) + "-done.png");
  editor->Kill();
}

// As the notification's 元に戻す starts the editor: the run's dialog opens by itself, and Escape leaves all in the trash.
TEST_P(RestoreOnX, TheNotificationsStartOpensTheRunsDialog) {
  const std::string day = TrashedToday();
  if (HasFatalFailure()) return;
  auto editor = Editor({"--history", day, "--restore-run", "1"});
  const std::string dialog = WindowOf(GetParam().dialog);
  ASSERT_FALSE(dialog.empty()) << "the restore dialog did not appear";
  Keys(dialog, {"Escape"});
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(Exists(work + "/report.tmp"));
  EXPECT_EQ(ReadFile(data + "/Trash/files/report.tmp"), "report");
  editor->Kill();
}

// Today's run moved three files to the trash; one's place is taken since. The day, written YYYY-MM-DD.
std::string RestoreOnX::TrashedToday() {
  WriteFile(work + "/report.tmp", "report");
  WriteFile(work + "/cache/thumb.tmp", "thumb");
  WriteFile(work + "/notes.tmp", "notes");
  RunRecord run = DoneRun();
  run.startTime = NowOleDate();
  std::this_thread::sleep_for(1s);  // the .trashinfo keeps whole seconds
  std::string log = StartEntry();
  for (const char* name : {"report.tmp", "cache/thumb.tmp", "notes.tmp"}) {
    const FileRecord file = TrashForLog(data, work, name);
    EXPECT_EQ(file.status, kStatusDone) << file.message;
    log += Entry(file);
  }
  WriteFile(JoinPath(programDir, LogFileName(NowOleDate())), log + Entry(DoneFolder(work)) + Entry(run));
  WriteFile(work + "/notes.tmp", "new notes");
  const LocalDateTime now = LocalFromOleDate(NowOleDate());
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", now.year, now.month, now.day);
  return day;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RestoreOnX,
    ::testing::Values(LanguageRow{{"Japanese"}, nullptr, "の履歴$", "^ごみ箱から元に戻す$", "restore-dialog"},
                      LanguageRow{{"English"}, "en", "^Quillsweep history$", "^Restore from the trash$",
                                  "restore-dialog-en"}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
