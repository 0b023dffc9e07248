// The run begins before its strip exists: it prepares behind the gate, and
// nothing is deleted before the strip stands (or at all, when it never comes).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "run/run_driver.h"
#include "run/window_gate.h"
#include "run_test_support.h"
#include "settings/settings_store.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

// What a folder holds, by name.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Notes whether the file to be deleted was still there when the strip was placed.
class PlacedWindow : public RecordingWindow {
 public:
  explicit PlacedWindow(std::string watched) : watched_(std::move(watched)) {}
  void PlaceAndShow(double left, double top) override {
    fileWhenPlaced = Exists(watched_);
    RecordingWindow::PlaceAndShow(left, top);
  }
  bool fileWhenPlaced = false;

 private:
  std::string watched_;
};

class WindowGateTest : public ::testing::Test {
 protected:
  WindowGateTest() : store_(settingsDir_ / "settings.sqlite3") {
    store_.WriteSetting("Quillsweep", "System", kVersionKey, "210");
    store_.WriteSetting("Quillsweep", "System", "WaitTime", "0");
    MakeDirs(work_ / "a");
    WriteFile(file_, "x");
    AppendFolderCode(programDir_.path(), Program(work_ / "a", {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}}));
  }
  // The run as the window module starts it: on its own thread, through the gate.
  void StartRun() {
    runner_ = std::thread([this] {
      AppContext ctx{programDir_.path(), store_, gate_};
      try {
        RunQuillrun(ctx, gate_);
      } catch (const WindowGone&) {
        gone_ = true;
      } catch (const EndProgram&) {
        // A start-up step ended the program.
      }
      gate_.RunEnded();
    });
  }

  TempDir programDir_, settingsDir_, work_;
  const std::string file_ = work_ / "a/x.tmp";
  SettingsStore store_;
  WindowGate gate_;
  std::thread runner_;
  bool gone_ = false;
};

TEST_F(WindowGateTest, TheRunWaitsForTheStripAndDeletesOnlyOnceItStands) {
  StartRun();
  gate_.WaitUntilSomeoneWaits();
  EXPECT_TRUE(Exists(file_));

  PlacedWindow window(file_);
  ScriptedInteraction ui;
  bool ended = false;
  gate_.Open(window, ui, [&] { ended = true; });
  runner_.join();

  EXPECT_TRUE(window.shown);
  EXPECT_TRUE(window.fileWhenPlaced);
  EXPECT_FALSE(Exists(file_));
  EXPECT_TRUE(ended);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(WindowGateTest, AStripThatNeverComesEndsTheRunWithNothingDeletedOrLogged) {
  store_.WriteSetting("Quillsweep", "System", kVersionKey, "999");  // the start-up guard speaks first
  StartRun();
  ScriptedInteraction terminal;
  gate_.Fail(terminal);
  runner_.join();

  EXPECT_TRUE(Exists(file_));
  EXPECT_EQ(Names(programDir_.path()), std::vector<std::string>{"Code.lst"});
  ASSERT_EQ(terminal.messages().size(), 1u);  // said where the strip would have said it
  EXPECT_EQ(terminal.messages()[0].id(), std::optional(MessageId::NewerVersionRan));
}

TEST_F(WindowGateTest, AStripThatFailsAfterThePreparationStopsTheRunAtThePlacing) {
  StartRun();
  gate_.WaitUntilSomeoneWaits();
  ScriptedInteraction terminal;
  gate_.Fail(terminal);
  runner_.join();

  EXPECT_TRUE(gone_);
  EXPECT_TRUE(Exists(file_));
  EXPECT_EQ(Names(programDir_.path()), std::vector<std::string>{"Code.lst"});
}

TEST_F(WindowGateTest, ARunOverBeforeTheStripIsToldAtOnce) {
  gate_.RunEnded();
  RecordingWindow window;
  ScriptedInteraction ui;
  bool ended = false;
  gate_.Open(window, ui, [&] { ended = true; });
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace quill::testing
