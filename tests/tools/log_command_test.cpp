/*
 * Checks the log reader at two levels. The format tests build log bytes in memory, parse them with
 * ParseLog and compare the text or TSV made from the result. The LogCommand tests run the whole
 * command on a program directory in a temporary folder, with a manual clock that decides which log
 * is today's. Later cases put pipes, links, folders and an oversized file where a log belongs, and
 * the last one watches the file system calls. The clock and the watcher are installed by pointer,
 * so each must be taken out again before it is destroyed.
 */
#include "tools/log_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

using quill::testing::DoneFolder;
using quill::testing::DoneRun;
using quill::testing::Entry;
using quill::testing::File;
using quill::testing::StartEntry;
using quill::testing::Subfolder;
using quill::testing::TempDir;
using quill::testing::WriteFile;

// The bytes of one finished run in seven records: the start, two files and a subfolder, the folder
// they belong to, a folder that could not be found, and the run's own closing record. A folder's
// record comes after its entries, and the run's comes last.
std::string OneRun() {
  FolderRecord missing;
  missing.folder = "/gone";
  missing.status = kStatusError;
  missing.message = "ﾌｫﾙﾀﾞを発見できません";
  return StartEntry() + Entry(File("/tmp/work", "a.tmp", kStatusDone, "削除しました")) +
         Entry(File("/tmp/work/sub", "setup.exe", kStatusProtected,
                    "ファイル名が非削除指定されています")) +
         Entry(Subfolder("/tmp/work/sub", kStatusNotDone, "サブオブジェクトが存在しています")) +
         Entry(DoneFolder("/tmp/work")) + Entry(missing) + Entry(DoneRun());
}

TEST(FormatText, ShowsRunsFoldersAndEntriesAtAGlance) {
  // The text turns the order of the log around: run and folder stand above their entries, although
  // their records close them. The totals are those the records carry, not a recount: three files
  // are examined but two listed, and one subfolder counts as removed while the only one listed was
  // kept.
  const std::string expected =
      "Log /p/2026／12／20.QS\n"
      "\n"
      "Run 1, started 2026-12-20 08:15:02  done: プログラムレベルは正常終了しました\n"
      "  files examined 3 (360 bytes), deleted 1 (120 bytes); subfolders found 1, removed 1\n"
      "  Folder /tmp/work  [subfolder files, delete subfolders]  done: "
      "フォルダレベルは正常終了しました\n"
      "    files examined 3, deleted 1; subfolders found 1, removed 1\n"
      "    file       deleted     /tmp/work/a.tmp  120 bytes  2026-12-01 10:00:00  削除しました\n"
      "    file       protected   /tmp/work/sub/setup.exe  120 bytes  2026-12-01 10:00:00  "
      "ファイル名が非削除指定されています\n"
      "    subfolder  kept        /tmp/work/sub  サブオブジェクトが存在しています\n"
      "  Folder /gone  [no options]  error: ﾌｫﾙﾀﾞを発見できません\n"
      "    files examined 0, deleted 0; subfolders found 0, removed 0\n";
  EXPECT_EQ(FormatText("/p/2026／12／20.QS", ParseLog(OneRun())), expected);
}

TEST(FormatText, MarksUnfinishedRunsAndTheDamage) {
  const std::string whole =
      StartEntry() + Entry(File("/w", "x", kStatusDone, "削除しました", "/w"));
  // Nine bytes are less than a whole run record, so the log ends in the middle of it. The damage
  // is placed where the torn record starts, at whole.size(), not where the bytes run out.
  const std::string bytes = whole + Entry(DoneRun()).substr(0, 9);
  const std::string text = FormatText("f.QS", ParseLog(bytes));
  // Neither the run nor /w has a closing record, so both show as not finished, yet the file read
  // before the damage is still listed under its folder.
  EXPECT_NE(text.find("Run 1  not finished: no closing record"), std::string::npos) << text;
  EXPECT_NE(text.find("  Folder /w  not finished"), std::string::npos) << text;
  EXPECT_NE(text.find("    file       deleted     /w/x"), std::string::npos) << text;
  EXPECT_NE(text.find("DAMAGED at byte " + std::to_string(whole.size()) + ": run record is cut short"),
            std::string::npos)
      << text;
  EXPECT_EQ(FormatText("f.QS", ParseLog("")), "Log f.QS\nNo runs recorded.\n");
}

TEST(FormatTsv, OneRowPerEntryInFileOrder) {
  // The heading names 17 columns, and a row keeps the tabs of the columns it does not use: the
  // file row has 16 tabs, the last 8 with nothing after them. The offsets show that the start
  // record takes one byte, as the file record begins at 1.
  const std::string expected =
      "run\toffset\tkind\tfolder\tpath\tstatus\tmessage\tsize\tmodified\toptions\t"
      "files_examined\tfiles_deleted\tbytes_examined\tbytes_deleted\tfolders_found\t"
      "folders_removed\tstarted\n"
      "1\t0\tstart\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"
      "1\t1\tfile\t/tmp/work\t/tmp/work/a.tmp\t1\t削除しました\t120\t2026-12-01 10:00:00"
      "\t\t\t\t\t\t\t\t\n";
  const std::string tsv = FormatTsv(ParseLog(OneRun()));
  EXPECT_EQ(tsv.substr(0, expected.size()), expected);
  // start, three entries, two folders, the run
  EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), 1 + 7);
  // A folder row fills the counts but leaves the two byte columns blank; the run row below fills
  // them too and is the one that carries the start time.
  EXPECT_NE(tsv.find("\tfolder\t/tmp/work\t\t1\tフォルダレベルは正常終了しました\t\t\t"
                     "subfolder_files,delete_subfolders\t3\t1\t\t\t1\t1\t\n"),
            std::string::npos)
      << tsv;
  EXPECT_NE(tsv.find("\trun\t\t\t1\tプログラムレベルは正常終了しました\t\t\t\t3\t1\t360\t120\t1\t1\t"
                     "2026-12-20 08:15:02\n"),
            std::string::npos)
      << tsv;
}

// A name with CSI (U+009B) and a right-to-left override (U+202E) reaches
// neither form raw: each is shown byte by byte as \xNN.
TEST(FormatText, ShowsNoNameThatCouldDriveTheTerminal) {
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // \x9b would run on into the 2, and \xae into the f of fdp.
  const std::string name = "a\xc2\x9b" "2J\xe2\x80\xae" "fdp.exe";
  const ParsedLog log = ParseLog(StartEntry() + Entry(File("/tmp/work", name, kStatusDone, "削除しました")) +
                                 Entry(DoneFolder("/tmp/work")) + Entry(DoneRun()));
  for (const std::string& shown : {FormatText("f.QS", log), FormatTsv(log)}) {
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xe2\x80\xae"), std::string::npos) << shown;
    // Only the bytes of the two characters are replaced; the 2J between them stays as it is.
    EXPECT_NE(shown.find("/tmp/work/a\\xC2\\x9B2J\\xE2\\x80\\xAEfdp.exe"), std::string::npos) << shown;
  }
}

TEST(FormatDate, ShowsDatesNoClockGivesAsInvalid) {
  EXPECT_EQ(FormatDate(OleDateFromLocal({2026, 3, 5, 23, 59, 59})), "2026-03-05 23:59:59");
  // Day 0 of an OLE date is 1899-12-30, so zero is a valid date and not a mark for a missing one.
  EXPECT_EQ(FormatDate(0), "1899-12-30 00:00:00");
  // rfind with position 0 looks only at the start, so a result of 0 means the text begins with
  // these words.
  EXPECT_EQ(FormatDate(1e300).rfind("invalid date", 0), 0u);
  EXPECT_EQ(FormatDate(std::nan("")).rfind("invalid date", 0), 0u);
}

// The program directory of these cases holds the log of 2026-12-20 and a
// torn log of 2026-12-19; "today" is 2026-12-20 by a manual clock.
class LogCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "2026／12／20.QS", OneRun());
    // The start record is whole; the one byte after it announces a file record that never comes,
    // so the damage lies at byte 1.
    WriteFile(dir / "2026／12／19.QS", StartEntry() + "\x04");
    std::tm noon{};
    // tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. With tm_isdst
    // at -1 mktime itself finds out whether summer time applies, and noon lies well away from a
    // change of day.
    noon.tm_year = 126;
    noon.tm_mon = 11;
    noon.tm_mday = 20;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    manual.Set(mktime(&noon));
    SetClock(&manual);
  }
  // manual is a member of the fixture, so it must not stay installed after the test.
  void TearDown() override { SetClock(nullptr); }

  TempDir dir;
  ManualClock manual;
};

TEST_F(LogCommand, ArgumentsChooseTheLogAndTheForm) {
  const std::string today = dir / "2026／12／20.QS";
  // outHas and errHas are pieces the output must contain, not the whole of it. The status
  // separates three ends: a whole log, a damaged one whose readable part is still shown, and a
  // call that showed no log because the arguments were wrong or the log could not be read.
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
    // The checks below do not stop the loop, so this name tells which case a failure belongs to.
    SCOPED_TRACE(c.name);
    CommandResult r = RunLogCommand(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

// --dir takes its folder as the next argument or after an equals sign, and both forms win over the
// program directory passed in, which does not exist here.
TEST_F(LogCommand, DirChoosesTheProgramDirectory) {
  CommandResult r = RunLogCommand({"--dir", dir.path()}, "/nonexistent");
  EXPECT_EQ(r.status, kExitFine) << r.err;
  r = RunLogCommand({"--dir=" + dir.path(), "2026-12-19"}, "/nonexistent");
  EXPECT_EQ(r.status, kExitDamaged) << r.err;
  // With no day named, a missing log is reported as a day on which Quillrun has not run, not as a
  // log that cannot be read.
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
  // Puts the obstacle at log and may use elsewhere for the target of a link. An ASSERT in it ends
  // only this function, not the test that called it.
  void (*make)(const TempDir& elsewhere, const std::string& log);
  // The reason expected from both the day's log and the summary.
  const char* says;
};

// Takes the directory and the clock from LogCommand, so each row starts with a good log of today
// in place.
class TodaysLogIsNoFile : public LogCommand, public ::testing::WithParamInterface<NoLogRow> {};

TEST_P(TodaysLogIsNoFile, ItIsNamedWithTheReasonAndNotRead) {
  const std::string today = dir / "2026／12／20.QS";
  // SetUp wrote a real log here, and mkfifo, mkdir and symlink fail on a name that exists.
  std::remove(today.c_str());
  TempDir elsewhere;
  GetParam().make(elsewhere, today);
  const CommandResult day = RunLogCommand({"--dir", dir.path()}, "", Language::English);
  EXPECT_EQ(day.status, kExitUsage) << day.out;
  EXPECT_NE(day.err.find("cannot read today's log " + today + ": "), std::string::npos) << day.err;
  EXPECT_NE(day.err.find(GetParam().says), std::string::npos) << day.err;
  // The link's target and the oversized file hold a complete run, so this would show if either had
  // been read.
  EXPECT_EQ(day.out.find("Run 1"), std::string::npos) << day.out;

  // The same obstacle ends a summary as damaged rather than as a usage error: the summary still
  // comes out and lists the log as not counted.
  const CommandResult summary = RunLogCommand({"--summary", "--dir", dir.path()}, "", Language::English);
  EXPECT_EQ(summary.status, kExitDamaged);
  EXPECT_NE(summary.out.find("Not counted:\n  " + today + ": "), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find(GetParam().says), std::string::npos) << summary.out;
  // The path in the message writes the day with wide slashes, so the form with hyphens could come
  // only from a counted day.
  EXPECT_EQ(summary.out.find("2026-12-20"), std::string::npos) << summary.out;
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceOfTheLog, TodaysLogIsNoFile,
    ::testing::Values(
        NoLogRow{{"NamedPipe"}, [](const TempDir&, const std::string& log) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
                 "is not a regular file"},
        NoLogRow{{"LinkToALog"},
                 [](const TempDir& elsewhere, const std::string& log) {
                   // The target is a whole, valid log, so the link alone is the reason to refuse
                   // it.
                   WriteFile(elsewhere / "real.QS", OneRun());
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
                   WriteFile(log, OneRun());
                   // One byte over the bound, the smallest size that must be refused. truncate
                   // lengthens the file and leaves the run at its front as it was.
                   ASSERT_EQ(truncate(log.c_str(), static_cast<off_t>(kMostLogBytes + 1)), 0);
                 },
                 "is larger than 4 GiB and is not read"}),
    quilltest::RowName());

// A path the user types may go through a link of their choosing, to a log
// only: never to a device or a pipe, and never through a link standing in
// the folder of the logs.
TEST_F(LogCommand, ATypedPathFollowsTheLinkTypedButNeverOneAmongTheLogs) {
  TempDir elsewhere;
  WriteFile(elsewhere / "saved.QS", OneRun());
  ASSERT_EQ(symlink((elsewhere / "saved.QS").c_str(), (elsewhere / "mine.QS").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (elsewhere / "zero.QS").c_str()), 0);
  ASSERT_EQ(mkfifo((elsewhere / "pipe.QS").c_str(), 0600), 0);
  // Leads to the same log as mine.QS; only the folder it stands in differs, and that decides
  // whether it is followed.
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
    // O_RDONLY has none of these bits, so a plain open for reading is not recorded.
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
  // A good log, a torn one and a missing one: the error paths must not write either.
  RunLogCommand({}, dir.path());
  RunLogCommand({"2026-12-19"}, dir.path());
  RunLogCommand({"--tsv", "2026-12-18"}, dir.path());
  // watcher is a local object, so it is taken out before the test returns.
  SetFileSystem(nullptr);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(watcher.changes.empty()) << watcher.changes.front();
}

}  // namespace
}  // namespace quill::logview
