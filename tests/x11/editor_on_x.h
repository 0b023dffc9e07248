#pragma once
// Quillconf on a real X server (Xvfb): a program directory holding a copy of
// the built editor, a store at the current version, a runtime folder of the
// test's own, and the environment to start the editor with.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace quill::testing {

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
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return count;
  }
  // The first visible window whose title matches, as xdotool names it; empty after ten seconds without one.
  std::string WindowOf(const std::string& title) {
    for (int i = 0; i < 100; ++i) {
      const Ran found = RunProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", title}, env, scratch, 10);
      if (found.status == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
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

}  // namespace quill::testing
