// Quillrun's strip on a Wayland desktop: Debian's weston, headless. Where
// Xwayland is there the strip goes to it (X11 can place it, keep it on top
// and off the task bar); natively on Wayland it still shows, paints and
// counts down. Skips, saying why, where weston cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <regex>
#include <thread>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kWindowColour = 0xefefef;  // the toolkit's window background

// Three bytes a pixel, row after row without padding. A width of 0 means that no picture could be
// read. At checks no bounds, so x and y must lie inside the picture.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  unsigned At(int x, int y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 3;
    // Without the casts a byte such as 0xef could be negative where char is signed, and its sign
    // bits would spill over the other colours.
    return (unsigned char)rgb[i] << 16 | (unsigned char)rgb[i + 1] << 8 | (unsigned char)rgb[i + 2];
  }
};

// Any picture file, through ImageMagick's binary PPM.
Picture Read(const std::string& file, const std::string& scratch) {
  Picture p;
  const std::string ppm = scratch + "/picture.ppm";
  if (RunProgram({"/usr/bin/convert", file, "-depth", "8", "ppm:" + ppm}, {}, scratch, 20).status != 0) return p;
  const std::string bytes = ReadFile(ppm);
  int maxValue = 0, consumed = 0;
  // %n is not counted in the result, so 3 means that all three numbers were read. consumed then
  // points at the single whitespace byte before the pixels, which the + 1 below skips.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxValue, &consumed) != 3) return {};
  p.rgb = bytes.substr(std::size_t(consumed) + 1);
  // A picture cut short is refused here, since At relies on every pixel being present.
  if (p.rgb.size() < std::size_t(p.width) * p.height * 3) return {};
  return p;
}

// The box of the strip's background in a picture of the screen, and how many such pixels.
struct Strip {
  // The box starts inside out, so the first matching pixel sets all four edges. With no match it
  // stays that way, and a loop from top to bottom runs zero times.
  int pixels = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Only the exact colour counts, but anywhere in the picture: one stray pixel of it outside the
// strip would widen the box.
Strip FindStrip(const Picture& p) {
  Strip s;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y) == kWindowColour) {
        ++s.pixels;
        s.left = std::min(s.left, x), s.right = std::max(s.right, x);
        s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
      }
  return s;
}

// Compares only inside the box, edges included, so changes elsewhere on the screen do not count.
// Pictures of different sizes give -1, which fails a "greater than" check as well.
int Differing(const Picture& a, const Picture& b, const Strip& in) {
  int n = 0;
  if (a.width != b.width || a.height != b.height) return -1;
  for (int y = in.top; y <= in.bottom; ++y)
    for (int x = in.left; x <= in.right; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// SetUp starts weston first, because the socket and the Xwayland display must be known before
// Session can hand them to a program. The program folder, settings and one-folder job follow.
class StripOnWeston : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/weston", "/usr/bin/weston-screenshooter", "/usr/bin/convert"})
      if (!IsExecutable(tool)) GTEST_SKIP() << tool << " is missing (Debian packages weston, imagemagick)";
    if (!IsExecutable(BinDir() + "/Quillrun") || !IsExecutable(BinDir() + "/quillrun-window.so"))
      GTEST_SKIP() << "Quillrun or its window is not built in " << BinDir();
    if (!Exists("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so") &&
        !Exists("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so"))
      GTEST_SKIP() << "Qt's Wayland platform is missing (Debian package qt6-wayland)";
    MakeDirs(scratch);
    runtime = PrivateRuntimeDir(temp.path());
    xwayland = IsExecutable("/usr/bin/Xwayland");
    // Pixman draws in software, so no graphics card is needed; --debug lets the screenshooter
    // client take pictures, and an idle time of 0 keeps the screen from blanking.
    std::vector<std::string> argv{"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman",
                                  "--socket=" + socket, "--width=1024", "--height=768", "--debug",
                                  "--idle-time=0"};
    if (xwayland) argv.push_back("--xwayland");
    weston.emplace(argv, Env{{"XDG_RUNTIME_DIR", runtime}}, scratch);
    // The socket's appearance is the sign that clients can connect; the wait is at least ten
    // seconds before giving up.
    for (int i = 0; i < 200 && !Exists(runtime + "/" + socket); ++i) std::this_thread::sleep_for(50ms);
    if (!Exists(runtime + "/" + socket)) {
      const Ran ended = weston->Wait(1);
      weston.reset();
      // Only the last 400 characters are shown. The size is tested first because subtracting 400
      // from a shorter length would wrap round and make substr throw.
      GTEST_SKIP() << "weston did not start here: " << ended.err.substr(ended.err.size() > 400 ? ended.err.size() - 400 : 0);
    }
    if (xwayland) display = XwaylandDisplay();

    MakeDirs(programDir);
    CopyExecutable(BinDir() + "/Quillrun", programDir + "/Quillrun");
    SeedStore(config);
    // The insert needs the settings table to exist, so it comes after SeedStore.
    RunProgram({"/usr/bin/sqlite3", config + "/quillsweep/settings.sqlite3",
                "INSERT INTO settings VALUES('Quillsweep', 'System', 'WaitTime', '4')"},
               {}, scratch);
    MakeDirs(work);
    WriteFile(work + "/a.dat", "a");
    FolderCode code;
    code.path = work;
    // Slot 0 is a placeholder in both lists, and the same index joins an opcode to its arguments:
    // slot 1 picks *.dat, slot 2 deletes. That a.dat is gone later shows that the run took place.
    code.opcodes = {0, kGetFile, kDelete};
    code.arguments = {"", "1, \"*.dat\"", "1"};
    AppendFolderCode(programDir, code);
  }

  // Weston names the display of its Xwayland in its log.
  std::string XwaylandDisplay() {
    const std::regex listening("xserver listening on display (:[0-9]+)");
    // Looks through every file below scratch, again and again for at least five seconds, as the
    // line may come after the socket. An empty result fails the X11 test at its first assertion.
    for (int i = 0; i < 100; ++i) {
      for (const std::string& f : FilesBelow(scratch)) {
        std::smatch m;
        const std::string log = ReadFile(scratch + "/" + f);
        if (std::regex_search(log, m, listening)) return m[1];
      }
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  // Offers both the Wayland socket and the X display, so that with an empty platform the choice is
  // the program's own. display is empty where Xwayland is missing.
  Env Session(const std::string& platform) const {
    Env env{{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", socket}, {"XDG_CONFIG_HOME", config},
            {"QT_QPA_PLATFORM", platform}, {"LC_ALL", "C.UTF-8"}, {"DISPLAY", display}};
    return env;
  }

  // Each name gets its own folder, so the first .png found belongs to this shot. The folder
  // reaches the shell as $0, not as part of the script text, so its characters need no escaping.
  // No file gives an empty picture.
  Picture Screen(const std::string& name) {
    const std::string dir = scratch + "/" + name;
    MakeDirs(dir);
    // It writes its picture into the folder it runs in.
    RunProgram({"/bin/sh", "-c", "cd \"$0\" && exec /usr/bin/weston-screenshooter", dir}, Session(""), dir, 10);
    const std::vector<std::string> files = FilesBelow(dir);
    for (const std::string& f : files)
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) return Read(dir + "/" + f, scratch);
    return {};
  }

  // temp comes first because the paths after it are built from it, and it is destroyed last, after
  // weston.
  TempDir temp;
  std::string scratch = temp / "scratch", programDir = temp / "program", config = temp / "config",
              work = temp / "work", socket = "wayland-quill", runtime, display;
  bool xwayland = false;
  std::optional<Child> weston;
};

TEST_F(StripOnWeston, NativelyTheStripShowsPaintsAndCountsDown) {
  Child run({programDir + "/Quillrun"}, Session("wayland"), scratch);
  // Both pictures must fall within the countdown, so these two pauses and the WaitTime set in
  // SetUp have to change together.
  std::this_thread::sleep_for(2000ms);
  const Picture first = Screen("first");
  std::this_thread::sleep_for(1200ms);
  const Picture later = Screen("later");
  // Waits for the program's end before the pictures are judged, so a failed assertion on them does
  // not cut the run short.
  const Ran ended = run.Wait(30);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(Exists(work + "/a.dat")) << "the run after the countdown did not delete";

  ASSERT_GT(first.width, 0) << "no screenshot";
  const Strip strip = FindStrip(first);
  EXPECT_GT(strip.pixels, 10000) << "no strip painted on the screen";
  EXPECT_GT(strip.right - strip.left, 400);
  EXPECT_GT(Differing(first, later, strip), 20) << "the countdown did not move";
}

TEST_F(StripOnWeston, WithXwaylandTheStripGoesToX11) {
  if (!xwayland) GTEST_SKIP() << "Xwayland is missing (Debian package xwayland)";
  ASSERT_FALSE(display.empty()) << "weston named no Xwayland display";
  for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/import"})
    if (!IsExecutable(tool)) GTEST_SKIP() << tool << " is missing";
  // No platform named: the program chooses.
  Child run({programDir + "/Quillrun"}, Session(""), scratch);
  std::string window;
  // The window is polled for, and the loop stops at the first match, because the countdown is
  // already running and the picture must be taken before it ends.
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    const Ran found = RunProgram({"/usr/bin/xdotool", "search", "--name", "^Quillsweep   for Windows95$"},
                                 {{"DISPLAY", display}}, scratch, 10);
    if (found.status == 0 && !found.out.empty()) window = found.out.substr(0, found.out.find('\n'));
  }
  ASSERT_FALSE(window.empty()) << "the strip is no X11 window on Xwayland";
  std::this_thread::sleep_for(700ms);
  const Ran shot = RunProgram({"/usr/bin/import", "-window", window, "-depth", "8", "ppm:" + scratch + "/strip.ppm"},
                              {{"DISPLAY", display}}, scratch, 20);
  ASSERT_EQ(shot.status, 0) << shot.err;
  const Picture strip = Read(scratch + "/strip.ppm", scratch);
  // The picture holds the window alone, so more than half of it must be background. A picture that
  // could not be read fails too, since 0 is not greater than 0.
  EXPECT_GT(FindStrip(strip).pixels, strip.width * strip.height / 2) << "the strip is not painted";
  const Ran ended = run.Wait(30);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(Exists(work + "/a.dat"));
}

}  // namespace
}  // namespace quill::testing
