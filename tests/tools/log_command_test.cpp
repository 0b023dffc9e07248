#include "tools/log_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/log_builder.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "support/named_row.h"
#include "support/temp_dir.h"
#include "run/log_view.h"

namespace quill::logview {
namespace {

using quill::testing::OneRunLog;
using quill::testing::StartEntry;
using quill::testing::TempDir;
using quill::testing::WriteFile;

// The program directory of these cases holds the log of 2026-12-20 and a
// torn log of 2026-12-19; "today" is 2026-12-20 by a manual clock.
class LogCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "2026／12／20.QS", OneRunLog());
    WriteFile(dir / "2026／12／19.QS", StartEntry() + "\x04");
    std::tm noon{};
    noon.tm_year = 126;
    noon.tm_mon = 11;
    noon.tm_mday = 20;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    manual.Set(mktime(&noon));
    SetClock(&manual);
  }
  void TearDown() override { SetClock(nullptr); }

  TempDir dir;
  ManualClock manual;
};

TEST_F(LogCommand, ArgumentsChooseTheLogAndTheForm) {
  const std::string today = dir / "2026／12／20.QS";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string outHas, errHas;
  } cases[] = {
      {"today by default", {}, kExitFine, "Log " + today + "\n", ""},
      {"a named day", {"2026-12-20"}, kExitFine, "Log " + today + "\n", ""},
      {"a file path", {today}, kExitFine, "Log " + today + "\n", ""},
      {"tsv", {"--tsv"}, kExitFine, "run\toffset\tkind\t", ""},
      {"options after the day", {"2026-12-20", "--tsv"}, kExitFine, "1\t0\tstart\t", ""},
      {"damaged day", {"2026-12-19"}, kExitDamaged, "DAMAGED at byte 1: file record has no body",
       ""},
      {"damaged in tsv", {"--tsv", "2026-12-19"}, kExitDamaged, "1\t1\tdamaged\t", ""},
      {"help", {"--help"}, kExitFine, "Usage: quillsweep-log", ""},
      {"missing day", {"2026-12-18"}, kExitUsage, "", "cannot read the log of 2026-12-18"},
      {"no such calendar day", {"2026-02-30"}, kExitUsage, "", "not a day of the calendar"},
      {"missing file", {dir / "nothing.QS"}, kExitUsage, "", "No such file"},
      {"a folder is no log", {dir.path()}, kExitUsage, "", "cannot read the log file"},
      {"unknown option", {"--verbose"}, kExitUsage, "", "unknown option '--verbose'"},
      {"two targets", {"2026-12-20", "2026-12-19"}, kExitUsage, "", "not both"},
      {"dir without a folder", {"--dir"}, kExitUsage, "", "--dir needs a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult r = RunLogCommand(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

TEST_F(LogCommand, DirChoosesTheProgramDirectory) {
  CommandResult r = RunLogCommand({"--dir", dir.path()}, "/nonexistent");
  EXPECT_EQ(r.status, kExitFine) << r.err;
  r = RunLogCommand({"--dir=" + dir.path(), "2026-12-19"}, "/nonexistent");
  EXPECT_EQ(r.status, kExitDamaged) << r.err;
  r = RunLogCommand({}, "/nonexistent");
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("Quillrun has not run today in /nonexistent"), std::string::npos) << r.err;
  // Without a known program directory a day needs --dir; a file does not.
  r = RunLogCommand({"2026-12-20"}, "");
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("name it with --dir"), std::string::npos) << r.err;
  EXPECT_EQ(RunLogCommand({dir / "2026／12／20.QS"}, "").status, kExitFine);
}

// What may stand under the name of today's log. None of it is read: the
// reader names it with the reason, without following it, waiting on it or
// reading without end.
struct NoLogRow : quilltest::NamedRow {
  void (*make)(const TempDir& elsewhere, const std::string& log);
  const char* says;
};

class TodaysLogIsNoFile : public LogCommand, public ::testing::WithParamInterface<NoLogRow> {};

TEST_P(TodaysLogIsNoFile, ItIsNamedWithTheReasonAndNotRead) {
  const std::string today = dir / "2026／12／20.QS";
  std::remove(today.c_str());
  TempDir elsewhere;
  GetParam().make(elsewhere, today);
  const CommandResult day = RunLogCommand({"--dir", dir.path()}, "", Language::English);
  EXPECT_EQ(day.status, kExitUsage) << day.out;
  EXPECT_NE(day.err.find("cannot read today's log " + today + ": "), std::string::npos) << day.err;
  EXPECT_NE(day.err.find(GetParam().says), std::string::npos) << day.err;
  EXPECT_EQ(day.out.find("Run 1"), std::string::npos) << day.out;

  const CommandResult summary = RunLogCommand({"--summary", "--dir", dir.path()}, "", Language::English);
  EXPECT_EQ(summary.status, kExitDamaged);
  EXPECT_NE(summary.out.find("Not counted:\n  " + today + ": "), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find(GetParam().says), std::string::npos) << summary.out;
  EXPECT_EQ(summary.out.find("2026-12-20"), std::string::npos) << summary.out;
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceOfTheLog, TodaysLogIsNoFile,
    ::testing::Values(
        NoLogRow{{"NamedPipe"}, [](const TempDir&, const std::string& log) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
                 "is not a regular file"},
        NoLogRow{{"LinkToALog"},
                 [](const TempDir& elsewhere, const std::string& log) {
                   WriteFile(elsewhere / "real.QS", OneRunLog());
                   ASSERT_EQ(symlink((elsewhere / "real.QS").c_str(), log.c_str()), 0);
                 },
                 "is not a regular file"},
        NoLogRow{{"LinkToDevZero"},
                 [](const TempDir&, const std::string& log) { ASSERT_EQ(symlink("/dev/zero", log.c_str()), 0); },
                 "is not a regular file"},
        NoLogRow{{"Folder"}, [](const TempDir&, const std::string& log) { ASSERT_EQ(mkdir(log.c_str(), 0700), 0); },
                 "is not a regular file"},
        // Sparse: it takes no room, only its size is beyond the bound.
        NoLogRow{{"LargerThanTheBound"},
                 [](const TempDir&, const std::string& log) {
                   WriteFile(log, OneRunLog());
                   ASSERT_EQ(truncate(log.c_str(), static_cast<off_t>(kMostLogBytes + 1)), 0);
                 },
                 "is larger than 4 GiB and is not read"}),
    quilltest::RowName());

// A path the user types may go through a link of their choosing, to a log
// only: never to a device or a pipe, and never through a link standing in
// the folder of the logs.
TEST_F(LogCommand, ATypedPathFollowsTheLinkTypedButNeverOneAmongTheLogs) {
  TempDir elsewhere;
  WriteFile(elsewhere / "saved.QS", OneRunLog());
  ASSERT_EQ(symlink((elsewhere / "saved.QS").c_str(), (elsewhere / "mine.QS").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (elsewhere / "zero.QS").c_str()), 0);
  ASSERT_EQ(mkfifo((elsewhere / "pipe.QS").c_str(), 0600), 0);
  ASSERT_EQ(symlink((elsewhere / "saved.QS").c_str(), (dir / "planted.QS").c_str()), 0);

  const CommandResult mine = RunLogCommand({elsewhere / "mine.QS"}, dir.path(), Language::English);
  EXPECT_EQ(mine.status, kExitFine) << mine.err;
  EXPECT_NE(mine.out.find("Run 1, started 2026-12-20 08:15:02"), std::string::npos) << mine.out;
  for (const std::string& path : {elsewhere / "zero.QS", elsewhere / "pipe.QS", dir / "planted.QS"}) {
    SCOPED_TRACE(path);
    const CommandResult r = RunLogCommand({path}, dir.path(), Language::English);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The folder of the logs named with --dir counts as theirs too.
  const CommandResult viaDir = RunLogCommand({"--dir", dir.path(), dir / "planted.QS"}, "", Language::English);
  EXPECT_EQ(viaDir.status, kExitUsage) << viaDir.out;
}

// Records every call that could change a file.
class WriteWatcher : public FileSystem {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0) changes.push_back(path);
    return FileSystem::Open(path, flags, mode);
  }
  int OpenAt(int dirfd, const char* name, int flags, mode_t mode) override {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0) changes.push_back(name);
    return FileSystem::OpenAt(dirfd, name, flags, mode);
  }
  ssize_t Write(int fd, const void* buf, size_t count) override {
    changes.push_back("write");
    return FileSystem::Write(fd, buf, count);
  }
  int Unlink(const char* path) override {
    changes.push_back(path);
    return FileSystem::Unlink(path);
  }
  int Rename(const char* from, const char* to) override {
    changes.push_back(from);
    return FileSystem::Rename(from, to);
  }
  std::vector<std::string> changes;
};

TEST_F(LogCommand, NeverWrites) {
  WriteWatcher watcher;
  SetFileSystem(&watcher);
  RunLogCommand({}, dir.path());
  RunLogCommand({"2026-12-19"}, dir.path());
  RunLogCommand({"--tsv", "2026-12-18"}, dir.path());
  SetFileSystem(nullptr);
  EXPECT_TRUE(watcher.changes.empty()) << watcher.changes.front();
}

}  // namespace
}  // namespace quill::logview
