// One editor per user on a real X server (Xvfb): a second Quillconf brings
// the first forward (and opens its history at the day asked for) instead of
// opening a second editor; two started at once end as one; a crashed editor
// does not stop the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "program_run.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

class EditorOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
      if (!IsExecutable(tool)) GTEST_SKIP() << tool << " is missing: no real X server to start the editor on";
    if (!IsExecutable(BinDir() + "/Quillconf")) GTEST_SKIP() << "Quillconf is not built in " << BinDir();
    MakeDirs(scratch);
    display = StartXvfb(xvfb, scratch);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    MakeDirs(programDir);
    CopyExecutable(BinDir() + "/Quillconf", programDir + "/Quillconf");
    SeedStore(config);
    env = {{"DISPLAY", display},
           {"QT_QPA_PLATFORM", "xcb"},
           {"XDG_CONFIG_HOME", config},
           {"XDG_RUNTIME_DIR", PrivateRuntimeDir(temp.path())},
           {"LC_ALL", "C.UTF-8"}};
  }

  // The visible windows whose title matches, once there are at least want (or after ten seconds).
  int Windows(const std::string& title, int want = 1) {
    int count = 0;
    for (int i = 0; i < 100; ++i) {
      const Ran found = RunProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", title}, env, scratch, 10);
      std::istringstream lines(found.out);
      count = 0;
      for (std::string line; std::getline(lines, line);) ++count;
      if (count >= want) break;
      std::this_thread::sleep_for(100ms);
    }
    return count;
  }
  std::unique_ptr<Child> Editor(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{programDir + "/Quillconf"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Child>(argv, env, scratch);
  }

  static constexpr char kEditor[] = "^Custom Quillsweep$";
  static constexpr char kHistory[] = "の履歴$";

  TempDir temp;
  std::string scratch = temp / "scratch", programDir = temp / "program", config = temp / "config";
  std::optional<Child> xvfb;
  std::string display;
  Env env;
};

TEST_F(EditorOnX, ASecondStartBringsTheFirstForwardAtTheDayAskedFor) {
  auto first = Editor();
  ASSERT_EQ(Windows(kEditor), 1) << "the editor did not appear";
  const Ran second = Editor({"--history", "2026-12-20"})->Wait(20);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(Windows(kHistory), 1) << "the running editor did not open its history";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Windows(kEditor), 1) << "a second editor opened";
}

TEST_F(EditorOnX, TwoStartsAtTheSameMomentEndAsOneEditor) {
  auto one = Editor(), other = Editor();
  ASSERT_GE(Windows(kEditor), 1);
  std::this_thread::sleep_for(1500ms);  // a second window would be up by now
  EXPECT_EQ(Windows(kEditor), 1);
}

TEST_F(EditorOnX, ACrashedEditorDoesNotStopTheNextStart) {
  {
    auto crashed = Editor();
    ASSERT_EQ(Windows(kEditor), 1);
    crashed->Kill();  // SIGKILL: its socket stays behind
    crashed->Wait(10);
  }
  ASSERT_TRUE(Exists(env["XDG_RUNTIME_DIR"] + "/quillsweep/quillconf.socket"));
  auto next = Editor();
  EXPECT_EQ(Windows(kEditor), 1) << "the next start did not open the editor";
}

}  // namespace
}  // namespace quill::testing
