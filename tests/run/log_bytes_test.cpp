// The daily log byte for byte, for every kind of entry.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/errors.h"
#include "platform/ole_date.h"
#include "run/run_log.h"
#include "support/expected_bytes.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {


struct LogBytesCase : quilltest::NamedRow {
  std::function<void(RunLog&)> write;
  std::string expected;
};

class LogBytes : public ::testing::TestWithParam<LogBytesCase> {};

TEST_P(LogBytes, AreAppendedExactly) {
  TempDir dir;
  const double when = OleDateFromLocal({2027, 3, 5, 8, 30, 0});
  WriteFile(dir / "2027／03／05.QS", "old");  // an earlier run of the day stays in front
  RunLog log = RunLog::Open(dir.path(), when);
  EXPECT_EQ(log.path(), dir / "2027／03／05.QS");
  GetParam().write(log);
  log.Close();
  EXPECT_EQ(ReadFile(log.path()), "old" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LogBytes,
    ::testing::Values(
        LogBytesCase{"Start", [](RunLog& l) { l.WriteStart(); }, "\x07"},
        LogBytesCase{"Run",
                     [](RunLog& l) { l.Write(RunRecord{46000.25, 1, 2, 3, 4, 5, 6, 1, "ok"}); },
                     "\x01" + Dbl(46000.25) + I32(1) + I32(2) + I32(3) + I32(4) + I32(5) + I32(6) + "\x01" +
                         Str("ok")},
        LogBytesCase{"Folder",
                     [](RunLog& l) { l.Write(FolderRecord{"/t", -1, 0, -1, 0, 7, 6, 5, 4, 128, "エラー"}); },
                     "\x03" + Str("/t") + I16(-1) + I16(0) + I16(-1) + I16(0) + I32(7) + I32(6) + I32(5) +
                         I32(4) + "\x80" + Str("エラー")},
        LogBytesCase{"File",
                     [](RunLog& l) { l.Write(FileRecord{"a.tmp", "/t/s", "/t", 2147483647, 46000.5, 3, ""}); },
                     "\x04" + Str("a.tmp") + Str("/t/s") + Str("/t") + I32(2147483647) + Dbl(46000.5) + "\x03" +
                         std::string(2, '\0')},
        LogBytesCase{"Subfolder", [](RunLog& l) { l.Write(SubfolderRecord{"/t/s", "/t", 2, "m"}); },
                     "\x08" + Str("/t/s") + Str("/t") + "\x02" + Str("m")},
        LogBytesCase{"TooLongTextWritesNothing",
                     [](RunLog& l) {
                       const FileRecord tooLong{"a.tmp", "/" + std::string(65535, 'd'), "/t", 1, 46000.5, 1, ""};
                       EXPECT_THROW(l.Write(tooLong), QuillError);
                     },
                     ""}),
    quilltest::RowName());

TEST(RunLogOpen, FailsWithThePlatformTextWhenTheFolderIsMissing) {
  TempDir dir;
  try {
    RunLog::Open(dir / "absent", 47000);
    FAIL() << "opened a log in a missing folder";
  } catch (const QuillError& e) {
    EXPECT_EQ(std::string(e.what()), ErrorText(ENOENT));
  }
}

// Two runs of one day: the second waits at opening until the first has closed
// the log, so their entries never interleave and a cut-back never cuts another's.
TEST(RunLogOpen, ASecondRunOfTheDayWaitsForTheFirstToClose) {
  TempDir dir;
  RunLog first = RunLog::Open(dir.path(), 47000);
  first.WriteStart();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    first.Close();  // the copy of the parent's descriptor, which shares its lock
    RunLog second = RunLog::Open(dir.path(), 47000);
    second.Write(RunRecord{});
    second.Close();
    _exit(0);
  }
  usleep(200 * 1000);  // the second run is waiting by now, if it ever would
  const std::string alone = ReadFile(first.path());
  first.Write(RunRecord{});
  first.Close();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(alone, std::string(1, static_cast<char>(kLogStart)));
  const std::string after = ReadFile(dir / LogFileName(47000));
  const std::string run = after.substr(1, (after.size() - 1) / 2);
  EXPECT_EQ(after, std::string(1, static_cast<char>(kLogStart)) + run + run);
}

}  // namespace
}  // namespace quill::testing
