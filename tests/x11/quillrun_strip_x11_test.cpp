// Quillrun's strip on a real X server (Xvfb), with and without a window
// manager: painted from the first moment with the default waiting time of 0,
// showing the text of a step that takes long, carrying the program's icon and
// staying out of task bars.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "support/program_run.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

struct Image {
  int width = 0, height = 0;
  std::string rgb;
  std::string Pixel(int x, int y) const { return rgb.substr((std::size_t(y) * width + x) * 3, 3); }
};

// A binary PPM as ImageMagick writes it.
Image ReadPpm(const std::string& bytes) {
  Image image;
  int maxValue = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxValue, &consumed) != 3 ||
      maxValue != 255)
    return {};
  image.rgb = bytes.substr(std::size_t(consumed) + 1);
  if (image.rgb.size() < std::size_t(image.width) * image.height * 3) return {};
  return image;
}

// Pixels in the box that differ from the background, and the rightmost column holding one.
struct Ink {
  int pixels = 0, rightmost = -1;
};
Ink InkIn(const Image& image, int left, int top, int right, int bottom, const std::string& background) {
  Ink ink;
  for (int y = top; y < std::min(bottom, image.height); ++y)
    for (int x = left; x < std::min(right, image.width); ++x)
      if (image.Pixel(x, y) != background) {
        ++ink.pixels;
        ink.rightmost = std::max(ink.rightmost, x);
      }
  return ink;
}

struct StripCase : quilltest::NamedRow {
  bool windowManager;
};

class StripOnX : public ::testing::TestWithParam<StripCase> {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xprop", "/usr/bin/xdotool", "/usr/bin/import"})
      if (!IsExecutable(tool)) GTEST_SKIP() << tool << " is missing: no real X server to check the strip on";
    if (GetParam().windowManager && !IsExecutable("/usr/bin/openbox")) GTEST_SKIP() << "openbox is missing";
    if (!IsExecutable(BinDir() + "/Quillrun") || !IsExecutable(BinDir() + "/quillrun-window.so"))
      GTEST_SKIP() << "Quillrun or its window is not built in " << BinDir();

    MakeDirs(scratch);
    display = StartXvfb(xvfb, scratch);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    if (GetParam().windowManager) {
      openbox.emplace(std::vector<std::string>{"/usr/bin/openbox"}, Env{{"DISPLAY", display}}, scratch);
      std::this_thread::sleep_for(500ms);
    }

    MakeDirs(programDir);
    CopyExecutable(BinDir() + "/Quillrun", programDir + "/Quillrun");
    SeedStore(config);
    WriteFile(work + "/a.dat", "a");
    // The step before the slow one shows a long text; the slow one a short one.
    FolderCode code;
    code.path = work;
    code.opcodes = {0, kGetFile, kRemoveFile, kSelectDateI, kDelete};
    code.arguments = {"", "1, \"*.dat\"", "1, \"nothing-at-all-matches-this-rather-long-pattern-*.zzz\"", "1, 30", "1"};
    AppendFolderCode(programDir, code);
  }

  Ran X(const std::vector<std::string>& argv) { return RunProgram(argv, {{"DISPLAY", display}}, scratch, 20); }

  TempDir temp;
  std::string scratch = temp / "scratch", programDir = temp / "program", config = temp / "config",
              work = temp / "work";
  std::optional<Child> xvfb, openbox;
  std::string display;
};

TEST_P(StripOnX, PaintsTheSlowStepsTextAndCarriesItsIconOutOfTaskBars) {
  // SelectDateI waits for SaveDate.lst while another program holds it.
  const int store = open((programDir + "/SaveDate.lst").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(store, 0);
  ASSERT_EQ(flock(store, LOCK_EX), 0);
  Child run({programDir + "/Quillrun"},
            {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", config}, {"LC_ALL", "C.UTF-8"}},
            scratch);

  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    Ran found = X({"/usr/bin/xdotool", "search", "--name", "^Quillsweep   for Windows95$"});
    if (found.status == 0 && !found.out.empty()) window = found.out.substr(0, found.out.find('\n'));
  }
  ASSERT_FALSE(window.empty()) << "the strip never appeared";
  std::this_thread::sleep_for(1500ms);  // the run is waiting in SelectDateI by now

  const Ran shot = X({"/usr/bin/import", "-window", window, "-depth", "8", "ppm:" + scratch + "/strip.ppm"});
  ASSERT_EQ(shot.status, 0) << shot.err;
  const Ran props = X({"/usr/bin/xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_ICON", "WM_CLASS"});
  flock(store, LOCK_UN);
  close(store);
  const Ran ended = run.Wait(30);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(Exists(work + "/a.dat")) << "first seen now, the file is 0 days old and stays";

  const Image image = ReadPpm(ReadFile(scratch + "/strip.ppm"));
  ASSERT_GT(image.width, 400);
  ASSERT_GT(image.height, 40);
  // A strip never painted is black; the blank strip is the colour of its corner.
  const std::string background = image.Pixel(image.width - 8, image.height - 8);
  const int right = image.width - 6;  // short of the edge, where a frame may be drawn
  EXPECT_NE(background, std::string(3, '\0')) << "the strip is not painted";
  // The upper line: the phase word and the folder; the lower: the phase word and the step.
  const Ink phase = InkIn(image, 4, 4, 84, 28, background);
  const Ink folder = InkIn(image, 88, 4, right, 28, background);
  const Ink step = InkIn(image, 88, 30, right, 54, background);
  EXPECT_GT(phase.pixels, 40) << "no phase word";
  EXPECT_GT(folder.pixels, 40) << "no folder";
  EXPECT_GT(step.pixels, 40) << "no text for the running step";
  // "SelectDateI 1, 30" is short; the long pattern of the step before it would run to the edge.
  EXPECT_LT(step.rightmost, 88 + 200) << "the strip shows the text of the step before the slow one";

  EXPECT_NE(props.out.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props.out;
  EXPECT_NE(props.out.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << props.out;
  // The class the desktop entry's StartupWMClass names.
  EXPECT_NE(props.out.find("WM_CLASS(STRING) = \"Quillrun\", \"Quillrun\""), std::string::npos) << props.out;
}

// The first run holds the day's log while SaveDate.lst keeps it in its first
// folder; a second run meanwhile waits for that log, and says so, on a strip
// of its own below the first one.
TEST_P(StripOnX, ASecondRunWaitsOnAStripBelowTheFirst) {
  const int store = open((programDir + "/SaveDate.lst").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(store, 0);
  ASSERT_EQ(flock(store, LOCK_EX), 0);
  const Env env{{"DISPLAY", display},          {"QT_QPA_PLATFORM", "xcb"},     {"XDG_CONFIG_HOME", config},
                {"LC_ALL", "C.UTF-8"},         {"QUILLSWEEP_LANG", "en"},      {"XDG_RUNTIME_DIR", PrivateRuntimeDir(temp.path())}};
  // Each strip, as xdotool finds them: "x y width height" in the order they appeared.
  auto strips = [&] {
    std::vector<std::array<int, 4>> found;
    const Ran ids = X({"/usr/bin/xdotool", "search", "--name", "^Quillsweep   for Windows95$"});
    std::istringstream lines(ids.out);
    for (std::string id; std::getline(lines, id);) {
      const Ran g = X({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id});
      std::array<int, 4> r{};
      if (std::sscanf(g.out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &r[0], &r[1], &r[2], &r[3]) == 4)
        found.push_back(r);
    }
    return found;
  };
  auto waitForStrips = [&](std::size_t n) {
    for (int i = 0; i < 100 && strips().size() < n; ++i) std::this_thread::sleep_for(100ms);
    return strips();
  };

  Child first({programDir + "/Quillrun"}, env, scratch);
  ASSERT_EQ(waitForStrips(1).size(), 1u) << "the first strip never appeared";
  std::this_thread::sleep_for(500ms);  // in SelectDateI, holding the day's log
  Child second({programDir + "/Quillrun"}, env, scratch);
  const auto both = waitForStrips(2);
  ASSERT_EQ(both.size(), 2u) << "the second strip never appeared";
  std::this_thread::sleep_for(1000ms);  // the second waits for the log by now
  X({"/usr/bin/import", "-window", "root", "-depth", "8", scratch + "/two-strips.png"});

  // Neither covers the other; one stands below the other.
  const auto& a = both[0];
  const auto& b = both[1];
  const bool apart = a[0] + a[2] <= b[0] || b[0] + b[2] <= a[0] || a[1] + a[3] <= b[1] || b[1] + b[3] <= a[1];
  EXPECT_TRUE(apart) << a[0] << "," << a[1] << " " << a[2] << "x" << a[3] << " and " << b[0] << "," << b[1] << " "
                     << b[2] << "x" << b[3];
  EXPECT_EQ(a[0], b[0]);

  flock(store, LOCK_UN);
  close(store);
  const Ran one = first.Wait(30), two = second.Wait(40);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(two.status, 0) << two.err;
  if (const char* keep = std::getenv("QUILL_KEEP_SHOTS")) {
    const std::string to = std::string(keep) + "/two-strips-" + GetParam().name + ".png";
    WriteFile(to, ReadFile(scratch + "/two-strips.png"));
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, StripOnX,
                         ::testing::Values(StripCase{{"BareXServer"}, false}, StripCase{{"Openbox"}, true}),
                         quilltest::RowName());

}  // namespace
}  // namespace quill::testing
