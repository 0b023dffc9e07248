// The editor's history view on a real X server (Xvfb): opened at a day by
// "Quillconf --history DAY", its chart painted with a bar for each day that
// freed bytes and the chosen day standing out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "editor_on_x.h"
#include "support/log_builder.h"
#include "platform/clock.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

// Pixels of a binary PPM (as ImageMagick writes it) that have the colour rgb.
int CountColour(const std::string& ppm, unsigned rgb) {
  int width = 0, height = 0, maxValue = 0, consumed = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3 || maxValue != 255) return -1;
  const std::string pixels = ppm.substr(std::size_t(consumed) + 1);
  int count = 0;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    const unsigned value = (unsigned char)pixels[i] << 16 | (unsigned char)pixels[i + 1] << 8 | (unsigned char)pixels[i + 2];
    if (value == rgb) ++count;
  }
  return count;
}

using HistoryViewOnX = EditorOnX;

TEST_F(HistoryViewOnX, OpensAtTheDayWithItsBarsPainted) {
  if (!IsExecutable("/usr/bin/import")) GTEST_SKIP() << "/usr/bin/import is missing: no screenshot of the history view";
  // Today and three days ago freed bytes; the day before yesterday nothing.
  const double now = NowOleDate();
  for (const int back : {0, 3}) {
    FileRecord freed = File("/tmp/work", "a.tmp", kStatusDone, "削除しました");
    freed.size = back == 0 ? 3000 : 1000;
    WriteFile(JoinPath(programDir, LogFileName(now - back)),
              StartEntry() + Entry(freed) + Entry(DoneFolder("/tmp/work")) + Entry(DoneRun()));
  }
  const LocalDateTime today = LocalFromOleDate(now);
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", today.year, today.month, today.day);

  auto editor = Editor({"--history", day});
  const std::string window = WindowOf(kHistory);
  ASSERT_FALSE(window.empty()) << "the history view did not appear";
  std::this_thread::sleep_for(500ms);  // its first paint
  const Ran shot = RunProgram({"/usr/bin/import", "-window", window, "-depth", "8", "ppm:" + scratch + "/history.ppm"},
                              env, scratch, 20);
  ASSERT_EQ(shot.status, 0) << shot.err;
  const std::string ppm = ReadFile(scratch + "/history.ppm");
  // The bar of three days ago in the chart's colour; today's is the chosen one, drawn darker.
  EXPECT_GT(CountColour(ppm, 0x3a7bd5), 100) << "no bar painted";
  editor->Kill();
}

}  // namespace
}  // namespace quill::testing
