// The summary over many daily logs: counts per day and per folder, damaged
// logs counted up to their damage, files that are no log named and skipped.
#include <gtest/gtest.h>

#include "support/log_builder.h"
#include "platform/clock.h"
#include "platform/ole_date.h"
#include "support/named_row.h"
#include "support/temp_dir.h"
#include "tools/log_command.h"

namespace quill::logview {
namespace {

using quill::testing::DoneFolder;
using quill::testing::DoneRun;
using quill::testing::Entry;
using quill::testing::File;
using quill::testing::StartEntry;
using quill::testing::Subfolder;
using quill::testing::TempDir;
using quill::testing::WriteFile;

// The name comes from LogFileName itself, so the fixture and the expected "Not counted" paths
// follow whatever name it gives a day.
std::string LogPath(const std::string& dir, int year, int month, int day) {
  return dir + "/" + LogFileName(OleDateFromLocal({year, month, day, 9, 0, 0}));
}

// Works on its own copy and returns it, so a size can be set in the middle of an Entry expression.
FileRecord Sized(FileRecord r, std::int32_t size) {
  r.size = size;
  return r;
}

// One run over /tmp/work: a file deleted (100 bytes), one trashed (30), one
// protected, one in use, a subfolder that could not be removed; then a
// folder that was not found.
std::string BusyRun() {
  // One run adds up to 4 files examined, 1 deleted, 1 trashed, 100 bytes freed, 30 trashed, 1
  // protected and 3 errors: the file in use, the subfolder and this missing folder. The expected
  // tables below are built from these numbers, so a changed entry here changes them all.
  FolderRecord missing;
  missing.folder = "/gone";
  missing.status = kStatusError;
  missing.message = "ﾌｫﾙﾀﾞを発見できません";
  return StartEntry() + Entry(Sized(File("/tmp/work", "a.tmp", kStatusDone, "削除しました"), 100)) +
         Entry(Sized(File("/tmp/work", "b.tmp", kStatusDone, "ごみ箱に移動しました"), 30)) +
         Entry(File("/tmp/work", "setup.exe", kStatusProtected, "ファイル名が非削除指定されています")) +
         Entry(File("/tmp/work", "open.tmp", kStatusNotDone, "ファイルは使用中でした")) +
         Entry(Subfolder("/tmp/work/sub", kStatusError, "Device or resource busy")) +
         Entry(DoneFolder("/tmp/work")) + Entry(missing) + Entry(DoneRun());
}

// Each test starts with six files: three days that count within 30 days (one of them damaged), a
// text file under a log's name, an older log, and a name that is no day.
class LogSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock makes "the last 30 days" end on 2026-12-20 whenever the test runs.
    SetClock(&clock_);
    const std::string quiet = StartEntry() + Entry(DoneFolder("/tmp/work")) + Entry(DoneRun());
    WriteFile(LogPath(dir.path(), 2026, 12, 20), BusyRun() + BusyRun());
    WriteFile(LogPath(dir.path(), 2026, 12, 18), quiet);
    // Cut inside the second run's trashed file record: the first run and the
    // deleted file before the cut count.
    const std::string busy = BusyRun();
    const std::string secondRunHead = StartEntry() + Entry(Sized(File("/tmp/work", "a.tmp", kStatusDone, "削除しました"), 100));
    // Nine bytes leave the record begun but not finished. The day then holds one whole run plus
    // one deleted file: 2 runs, 4 + 1 examined, 100 + 100 bytes freed, and still 30 bytes trashed.
    WriteFile(LogPath(dir.path(), 2026, 12, 19), busy + secondRunHead + Entry(File("/tmp/work", "b.tmp", 1, "x")).substr(0, 9));
    WriteFile(LogPath(dir.path(), 2026, 12, 17), "This is a text file, not a log.\n");
    WriteFile(LogPath(dir.path(), 2026, 11, 1), quiet);  // 50 days back
    // The slashes are full-width characters, not path separators, so this file lies directly in
    // the folder beside the others.
    WriteFile(dir / "2026／1x／20.QS", quiet);           // matches the pattern but names no day
  }
  // clock_ goes away with the fixture, so the pointer given to SetClock must be taken back first.
  void TearDown() override { SetClock(nullptr); }

  CommandResult Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--dir", dir.path()});
    return RunLogCommand(args, "");
  }

  ManualClock clock_{TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 18, 0, 0}))};
  TempDir dir;
};

TEST_F(LogSummaryTest, CountsEachDayAndFolderAndNamesWhatItCouldNotRead) {
  const CommandResult r = Run({"--summary", "--days", "30"});
  // The status reports the damage although the summary is still printed in full.
  EXPECT_EQ(r.status, kExitDamaged) << "a damaged log and a file that is no log";
  const std::string& t = r.out;
  EXPECT_NE(t.find("Summary of the logs in " + dir.path() + ", the last 30 days\n"), std::string::npos) << t;
  // A trashed file frees nothing: deleted and trashed files and their bytes stand apart.
  EXPECT_NE(t.find("Deleted files are gone and their bytes freed; trashed files are in the trash, recoverable,\n"),
            std::string::npos)
      << t;
  // Header and rows are matched as one piece, which also proves that 2026-12-17 has no row before
  // the 18th. The byte offset of the damage is left open.
  EXPECT_NE(t.find("Day         Runs  Examined  Deleted  Trashed  Bytes freed  Bytes trashed  Restored  Protected  Errors\n"
                   "2026-12-18     1         0        0        0            0              0         0          0       0\n"
                   "2026-12-19     2         5        2        1          200             30         0          1       3"
                   "  DAMAGED at byte "),
            std::string::npos)
      << t;
  // The totals include the damaged day's readable part: runs 1 + 2 + 2, examined 0 + 5 + 8, errors
  // 0 + 3 + 6.
  EXPECT_NE(t.find("2026-12-20     2         8        2        2          200             60         0          2       6\n"
                   "Total          5        13        4        3          400             90         0          3       9\n"),
            std::string::npos)
      << t;
  // /gone has 3 runs, since the cut run ends before its entry. /tmp/work has all 5, the cut run
  // included, though that run never reaches the folder's own entry. The errors, 3 and 6, make up
  // the total of 9.
  EXPECT_NE(t.find("Runs  Examined  Deleted  Trashed  Bytes freed  Bytes trashed  Restored  Protected  Errors  Folder\n"
                   "   3         0        0        0            0              0         0          0       3  /gone\n"
                   "   5        13        4        3          400             90         0          3       6  /tmp/work\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("Not counted:\n  " + LogPath(dir.path(), 2026, 12, 17) + ": not a log of this format"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("2026-11-01"), std::string::npos) << "older than 30 days";
  EXPECT_EQ(t.find("1x"), std::string::npos) << "a name that is no day is no log";

  // Without --days every log counts; the TSV form carries the same numbers.
  const CommandResult all = Run({"--summary", "--tsv"});
  EXPECT_EQ(all.out.substr(0, all.out.find('\n')),
            "row\tday_or_folder\truns\tfiles_examined\tfiles_deleted\tfiles_trashed\tbytes_freed\tbytes_trashed\t"
            "files_protected\terrors\tfiles_restored\tbytes_restored\tnote");
  EXPECT_NE(all.out.find("day\t2026-11-01\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("day\t2026-12-20\t2\t8\t2\t2\t200\t60\t2\t6\t0\t0\t\n"), std::string::npos) << all.out;
  // The sixth run is the quiet one of 2026-11-01, which adds a run but no files, so the other
  // numbers equal those of the 30 days.
  EXPECT_NE(all.out.find("folder\t/tmp/work\t6\t13\t4\t3\t400\t90\t3\t6\t0\t0\t\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("\tdamaged at byte "), std::string::npos) << all.out;
  // Ten empty number fields keep the note in the same column as in the day and folder rows.
  EXPECT_NE(all.out.find("unread\t" + LogPath(dir.path(), 2026, 12, 17) + "\t\t\t\t\t\t\t\t\t\t\tnot a log"),
            std::string::npos)
      << all.out;
}

TEST_F(LogSummaryTest, ADayWithoutLogsSaysSo) {
  // The folder "none" is never made, so a missing folder counts as having no logs and is no error.
  // Run() is not used here because it would add the fixture's own folder.
  const CommandResult r = RunLogCommand({"--summary", "--days", "1", "--dir", (dir / "none")}, "");
  EXPECT_EQ(r.status, kExitFine);
  EXPECT_NE(r.out.find("No logs in these days."), std::string::npos) << r.out;
}

// The name sits in the base, hence the inner braces in each row; says is a piece of the error
// text, not the whole of it.
struct BadArgs : quilltest::NamedRow {
  std::vector<std::string> args;
  const char* says;
};

class SummaryUsage : public ::testing::TestWithParam<BadArgs> {};

TEST_P(SummaryUsage, IsRefusedWithTheReason) {
  const CommandResult r = RunLogCommand(GetParam().args, "/tmp");
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

// The number is given both as a separate argument and after an equals sign, so both spellings
// reach the check of its value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SummaryUsage,
    ::testing::Values(BadArgs{{"DaysWithoutSummary"}, {"--days", "3"}, "--days goes with --summary"},
                      BadArgs{{"ZeroDays"}, {"--summary", "--days", "0"}, "from 1 to 36500, not 0"},
                      BadArgs{{"DaysNotANumber"}, {"--summary", "--days=week"}, "not week"},
                      BadArgs{{"DaysMissing"}, {"--summary", "--days"}, "--days needs a number"},
                      BadArgs{{"SummaryOfOneDay"}, {"--summary", "2026-12-20"}, "give no day or file"}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::logview
