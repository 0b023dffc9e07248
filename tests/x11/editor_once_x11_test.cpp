// One editor per user on a real X server (Xvfb): a second Quillconf brings
// the first forward (and opens its history at the day asked for) instead of
// opening a second editor; two started at once end as one; a crashed editor
// does not stop the next start.
#include <regex>

#include "editor_on_x.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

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

// A window manager is told a fixed size it understands (minimum = maximum,
// no resizing or maximising in the Motif hints), and docks match the window
// to the launcher by its class.
TEST_F(EditorOnX, TheWindowIsOfFixedSizeAndOfItsLaunchersClass) {
  if (!IsExecutable("/usr/bin/xprop")) GTEST_SKIP() << "xprop is missing";
  auto editor = Editor();
  ASSERT_EQ(Windows(kEditor), 1);
  const Ran id = RunProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", kEditor}, env, scratch, 10);
  const Ran props = RunProgram({"/usr/bin/xprop", "-id", id.out.substr(0, id.out.find('\n')), "WM_CLASS",
                                "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"},
                               env, scratch, 10);
  ASSERT_EQ(props.status, 0) << props.err;
  const std::string entry = ReadFile(QUILL_SOURCE_DIR "/packaging/quillsweep-quillconf.desktop.in");
  EXPECT_NE(entry.find("\nStartupWMClass=Quillconf\n"), std::string::npos);
  EXPECT_NE(props.out.find("WM_CLASS(STRING) = \"Quillconf\", \"Quillconf\""), std::string::npos) << props.out;
  const std::regex minimum("minimum size: ([0-9]+) by ([0-9]+)"), maximum("maximum size: ([0-9]+) by ([0-9]+)");
  std::smatch min, max;
  ASSERT_TRUE(std::regex_search(props.out, min, minimum)) << props.out;
  ASSERT_TRUE(std::regex_search(props.out, max, maximum)) << props.out;
  EXPECT_EQ(min.str(1) + "x" + min.str(2), max.str(1) + "x" + max.str(2));
  // flags, functions, decorations: move and close; border, title and menu; no resize or maximise.
  EXPECT_NE(props.out.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a"), std::string::npos) << props.out;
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
