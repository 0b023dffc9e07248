// The run over all folders, the countdown and the whole start, in-process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "engine/log_reader.h"
#include "engine/log_summary.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/ole_date.h"
#include "run/run_driver.h"
#include "run_test_support.h"
#include "settings/settings_store.h"
#include "support/clocked_pauses.h"
#include "support/named_row.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

using ::testing::ElementsAre;

// Runs the sweep against temporary folders, a real settings database and a clock that moves only
// when told to, then compares the log, the messages and the window's record with expected values.
// The fixture installs its clock for the whole process and fixes the day, which also fixes the
// log's name. Folder code goes in through AppendFolderCode before RunFolders or RunQuillrun is
// called, and Log() turns the resulting file into one line per entry. Write errors and held locks
// come from file systems installed for one block, so the checks after it read the real files.
class RunTest : public ::testing::Test {
 protected:
  // The store opens its database inside settingsDir_, so that folder must be declared, and thus
  // built, before store_.
  RunTest() : store_(settingsDir_ / "settings.sqlite3") {
    // Noon, local time, on the day that LogPath() spells out; changing one means changing the
    // other.
    clock_.Set(TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 12, 0, 0})));
    SetClock(&clock_);
    store_.WriteSetting("Quillsweep", "System", kVersionKey, "210");
  }
  // clock_ dies with the fixture, so the process-wide pointer to it must be taken back first.
  ~RunTest() override { SetClock(nullptr); }

  // The slashes are full-width characters, not path separators, so this is one file name and no
  // nested folders.
  std::string LogPath() const { return programDir_ / "2026／12／20.QS"; }
  std::vector<std::string> Log() const {
    // The prefix of the work folder is passed along so that expected lines can name a folder
    // plainly, as in "FOLDER a". A missing log gives a line of its own, so a comparison fails
    // readably instead of reading an absent file.
    return Exists(LogPath()) ? Describe(ParseLog(ReadFile(LogPath())), work_.path() + "/")
                             : std::vector<std::string>{"no log"};
  }
  void Seconds(const char* wait) { store_.WriteSetting("Quillsweep", "System", "WaitTime", wait); }
  // Each wait lets the manual clock run for the whole timeout; click on the given wait (from 1).
  void ClickOnWait(int wait, StripButton button) {
    // wait and button are captured by value because the callback runs long after this call has
    // returned. The counter already includes the current wait when the callback runs, so 1 means
    // the first wait and 0 never matches.
    window_.onWait = [=, this](std::uint32_t timeoutMs) {
      clock_.AdvanceTicks(timeoutMs);
      return window_.waits == wait ? button : StripButton::None;
    };
  }

  ManualClock clock_{0, 0xFFFFFA00u};  // the tick counter wraps in the second second of a countdown
  // Members are destroyed in reverse order, so the store is closed before the folder holding its
  // database goes.
  TempDir programDir_, settingsDir_, work_;
  SettingsStore store_;
  ScriptedInteraction ui_;
  AppContext ctx_{programDir_.path(), store_, ui_};
  RecordingWindow window_;
};

TEST_F(RunTest, NoFoldersGivesTheStartMarkerAndAZeroRunRecord) {
  RunFolders(ctx_, window_);

  // 17 characters of three bytes each in UTF-8: the length written before the text in the log is
  // 51, counted in bytes.
  const std::string expectedMessage = "プログラムレベルは正常終了しました";
  std::string date(8, '\0');
  // Taken after the run, yet equal to its start time bit for bit, because the manual clock stood
  // still meanwhile.
  const double start = OleDateFromTime(clock_.Now());
  std::memcpy(date.data(), &start, 8);
  // Compares the whole file: the one-byte start marker 0x07, then the closing record with its
  // date, zero counters, status and message. One stray byte anywhere fails the test.
  EXPECT_EQ(ReadFile(LogPath()), std::string("\x07\x01", 2) + date + std::string(24, '\0') + "\x01" +
                                     char(expectedMessage.size()) + '\0' + expectedMessage);
  // Nothing here wrote a code file, so the run itself has created it.
  EXPECT_TRUE(Exists(programDir_ / "Code.lst"));
  EXPECT_TRUE(ui_.shown().empty());
}

TEST_F(RunTest, FoldersRunInCaseInsensitiveOrderAndRunsAppend) {
  // Neither the order of adding (Dwork, ctemp, Cdata) nor plain byte order (Cdata, Dwork, ctemp)
  // gives the expected Cdata, ctemp, Dwork.
  for (const char* name : {"Dwork", "ctemp", "Cdata"}) {
    MakeDirs(work_ / name);
    AppendFolderCode(programDir_.path(), Program(work_ / name, {}));
  }

  RunFolders(ctx_, window_);
  RunFolders(ctx_, window_);

  const auto oneRun = std::vector<std::string>{
      "START", "FOLDER Cdata 1 処理は正常終了しました 0/0/0/0", "FOLDER ctemp 1 処理は正常終了しました 0/0/0/0",
      "FOLDER Dwork 1 処理は正常終了しました 0/0/0/0", "RUN 1 プログラムレベルは正常終了しました"};
  auto twoRuns = oneRun;
  // Copies from oneRun because inserting a vector's own range into itself is undefined.
  twoRuns.insert(twoRuns.end(), oneRun.begin(), oneRun.end());
  EXPECT_EQ(Log(), twoRuns);
}

TEST_F(RunTest, ADamagedCodeFileBreaksTheRunOffWithItsError) {
  // The explicit length keeps the embedded zero byte, which would otherwise end the string after
  // two bytes; the eight bytes stop at "/shor".
  WriteFile(programDir_ / "Code.lst", std::string("\x05\x09\x00/short", 8));

  RunFolders(ctx_, window_);

  auto entries = ParseLog(ReadFile(LogPath()));
  // Must stop the test on failure, since the next lines index the second entry.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].run.status, kStatusError);
  EXPECT_FALSE(entries[1].run.message.empty());
}

// Write 4, the run's own record, succeeds again, so the log ends with the error and the totals
// although neither of the folder's records was kept.
TEST_F(RunTest, AFolderRecordLostOnTheErrorPathEndsTheRunKeepingTheCounters) {
  for (const char* name : {"a", "b"}) {
    WriteFile(work_ / (std::string(name) + "/x.tmp"), "12");
    AppendFolderCode(programDir_.path(), Program(work_ / name, {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}}));
  }
  {
    // 1 start marker, 2 a's file record, 3 a's record on the error path.
    FailingWrites failing({2, 3});
    RunFolders(ctx_, window_);
  }
  EXPECT_THAT(Log(), ElementsAre("START", "RUN 128 " + ErrorText(ENOSPC)));
  auto run = ParseLog(ReadFile(LogPath()))[1].run;
  // The file was deleted before its record failed, so its two bytes still count.
  EXPECT_EQ(run.filesDeleted, 1);
  EXPECT_EQ(run.bytesDeleted, 2);
  // The run ended at folder a and never reached b.
  EXPECT_TRUE(Exists(work_ / "b/x.tmp"));
}

// The notification's news is what the run logged, counted as it wrote it:
// the same as a reader of the log adds up, without reading the log again.
TEST_F(RunTest, ItsNewsIsWhatItLoggedWithTheDayOfItsLog) {
  WriteFile(work_ / "a/x.tmp", "12");
  WriteFile(work_ / "a/y.tmp", "345");
  AppendFolderCode(programDir_.path(), Program(work_ / "a", {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}}));
  // This folder is never created, so each run logs one folder with an error.
  AppendFolderCode(programDir_.path(), Program(work_ / "gone", {}));
  RunFolders(ctx_, window_);  // a run before: its records are not this run's news
  // The first run deleted two files of 2 + 3 bytes; this one leaves the second run a single file
  // of 4 bytes.
  WriteFile(work_ / "a/z.tmp", "6789");

  const RunOutcome outcome = RunFolders(ctx_, window_);
  ASSERT_TRUE(outcome.news.has_value());
  EXPECT_EQ(outcome.news->day, "2026-12-20");
  EXPECT_EQ(outcome.news->logPath, LogPath());
  const LogTally& told = outcome.news->tally;
  EXPECT_EQ(told.runs, 1);
  EXPECT_EQ(told.filesDeleted, 1);
  EXPECT_EQ(told.bytesFreed, 4);
  EXPECT_EQ(told.foldersWithErrors, 1);

  // Adds up the log independently, entry by entry, as a check on the tally the run kept in memory.
  LogTallier runs;
  RunGrouper grouper(runs);
  LogFile::Open(LogPath(), LogLinks::Refused).ForEach([&](const quill::LogEntry& e) {
    grouper.Add(e);
    return true;
  });
  LogTally firstRun;
  firstRun.runs = 1;
  firstRun.filesExamined = 2;
  firstRun.filesDeleted = 2;
  firstRun.bytesFreed = 5;
  firstRun.errors = 1;
  firstRun.foldersWithErrors = 1;
  LogTally both = firstRun;
  // The log holds both runs, so its sum must be the first run's figures plus the news: 3 files
  // deleted, 5 + 4 = 9 bytes freed, 2 folders with errors.
  both.Add(told);
  EXPECT_EQ(runs.tally(), both);
}

TEST_F(RunTest, ALogThatCannotBeOpenedIsReportedAndEndsTheProgram) {
  // The run does not create a missing program directory, so opening the day's log in it fails with
  // ENOENT.
  ctx_.programDirectory = programDir_ / "absent";
  EXPECT_THROW(RunFolders(ctx_, window_), EndProgram);
  EXPECT_EQ(ui_.texts(), std::vector<std::string>{ErrorText(ENOENT)});
}

struct LogWriteCase : quilltest::NamedRow {
  int failingWrite;  // counted from 1: the start marker is the first
  bool ends;         // EndProgram before any folder is read
  // The exact content left in the log file, not its parsed entries.
  std::string logBytes;
};

class LogWriteFailure : public RunTest, public ::testing::WithParamInterface<LogWriteCase> {};

// No folders are set up, so the run makes just two log writes: the marker and the closing record.
// Losing the first ends the program; losing the second is reported, but RunFolders still returns.
TEST_P(LogWriteFailure, IsReportedWithThePlatformsText) {
  const auto& c = GetParam();
  {
    FailingWrites failing({c.failingWrite});
    if (c.ends) {
      EXPECT_THROW(RunFolders(ctx_, window_), EndProgram);
    } else {
      RunFolders(ctx_, window_);
    }
  }
  EXPECT_EQ(ui_.texts(), std::vector<std::string>{ErrorText(ENOSPC)});
  EXPECT_EQ(ReadFile(LogPath()), c.logBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, LogWriteFailure,
    ::testing::Values(LogWriteCase{"StartMarker", 1, true, ""},
                      LogWriteCase{"ClosingRecord", 2, false, "\x07"}),
    quilltest::RowName());

// A full disk tears a log write: the log keeps whole entries only, so the
// reader gets through the whole day, the next run included.
struct TornWriteCase : quilltest::NamedRow {
  bool diskStaysFull;  // every write from the torn one on fails
  std::vector<std::string> firstRun;
  std::vector<std::string> shown;
};

class TornLogWrite : public RunTest, public ::testing::WithParamInterface<TornWriteCase> {};

TEST_P(TornLogWrite, IsCutBackToTheEntryBefore) {
  const auto& c = GetParam();
  WriteFile(work_ / "a/x.tmp", "12");
  AppendFolderCode(programDir_.path(), Program(work_ / "a", {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}}));
  {
    // Writes go out four bytes at a time: the start marker is write 1, the
    // file record's first four bytes write 2, and write 3 finds the disk full.
    FaultInjectingFileSystem faults;
    faults.LimitWrites(4);
    // With c.diskStaysFull false only write 3 fails, so the folder's error record and the run's
    // record still fit. With it true nothing more can be written, and the error goes to the user
    // instead.
    faults.FailNth(FsCall::Write, 3, ENOSPC, c.diskStaysFull);
    ScopedFileSystem installed(faults);
    RunFolders(ctx_, window_);
  }
  EXPECT_EQ(ui_.texts(), c.shown);
  // The four bytes of write 2 had reached the file; they must be gone again, or the reader would
  // stumble over half a record.
  EXPECT_EQ(Log(), c.firstRun);

  RunFolders(ctx_, window_);
  const ParsedLog day = ReadLogFile(LogPath());
  EXPECT_FALSE(day.damage) << day.damage->description;
  // x.tmp was already deleted in the first run, so the second adds no file record.
  EXPECT_EQ(day.entries.size(), c.firstRun.size() + 3);  // START, a's folder, RUN
}

INSTANTIATE_TEST_SUITE_P(
    DiskFull, TornLogWrite,
    ::testing::Values(
        TornWriteCase{{"OnceTheFolderIsBrokenOff"},
                      false,
                      {"START", "FOLDER a 128 " + ErrorText(ENOSPC) + " 1/1/0/0", "RUN 1 プログラムレベルは正常終了しました"},
                      {}},
        TornWriteCase{{"ForGoodTheRunEndsReported"}, true, {"START"}, {ErrorText(ENOSPC)}}),
    quilltest::RowName());

TEST_F(RunTest, AStoreThatFailsDuringTheStartIsReportedAndEndsTheProgram) {
  // A database whose settings table is not the store's: it opens, then every read fails.
  const std::string path = settingsDir_ / "foreign.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the store opens the same file, so no second connection is in play.
  sqlite3_close(db);
  SettingsStore foreign(path);
  AppContext ctx{programDir_.path(), foreign, ui_};

  EXPECT_THROW(RunQuillrun(ctx, window_), EndProgram);
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_NE(ui_.texts()[0].find(path), std::string::npos);
  // Neither the window nor the log may appear, which holds only while the settings are read before
  // both.
  EXPECT_FALSE(window_.shown);
  EXPECT_FALSE(Exists(LogPath()));
}

// Another program holds a lock of the run through an open file of its own.
struct LockHeldCase : quilltest::NamedRow {
  // "log" stands for the day's log, whose path is known only at run time; other values are file
  // names.
  const char* file;   // in the program directory
  int letGoAfter;     // pauses until it lets go; -1: never
  std::vector<std::string> log;
};

class LockHeldElsewhere : public RunTest, public ::testing::WithParamInterface<LockHeldCase> {};

TEST_P(LockHeldElsewhere, IsWaitedForOnTheStripAtMostThirtySeconds) {
  const LockHeldCase& c = GetParam();
  for (const char* name : {"a", "b"}) {
    WriteFile(work_ / (std::string(name) + "/x.tmp"), "12");
    AppendFolderCode(programDir_.path(), Program(work_ / name, {{kGetFile, "1, \"*.tmp\""}, {kSelectDateI, "1, 0, 5"}}));
  }
  const std::string held = c.file == std::string("log") ? LogPath() : programDir_ / c.file;
  // Creates the file empty, so that there is something to open and lock.
  WriteFile(held, "");
  // flock locks belong to the open file, not the process, so this separate open conflicts with the
  // run's own even within one process.
  int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  ClockedPauses pauses(clock_);
  pauses.afterPause = [&](int n) {
    // Closing the only descriptor releases the lock; the exchange leaves -1 behind, so the cleanup
    // further down does not close it twice.
    if (n == c.letGoAfter) ::close(std::exchange(holder, -1));
  };
  const std::uint32_t start = clock_.TickCount();
  {
    ScopedFileSystem use(pauses);
    // Without the log there is nowhere to record anything, so the program ends. A held
    // SaveDate.lst can still be logged, so that run returns with a failed status.
    if (c.letGoAfter < 0 && held == LogPath()) {
      EXPECT_THROW(RunQuillrun(ctx_, window_, false), EndProgram);
    } else {
      const RunOutcome outcome = RunQuillrun(ctx_, window_, false);
      EXPECT_EQ(outcome.Exit(), c.letGoAfter < 0 ? ExitStatus::Failed : ExitStatus::Done);
    }
  }
  if (holder >= 0) ::close(holder);

  EXPECT_EQ(window_.lockWaits, (std::vector<std::string>{"waiting " + held, "over"}));
  // Unsigned subtraction stays right across the wrap of the tick counter, which a thirty-second
  // wait passes.
  const std::uint32_t waited = clock_.TickCount() - start;
  if (c.letGoAfter < 0) {
    // One wait for the whole run, then the user is told which file it was.
    EXPECT_EQ(waited, kLockWaitMs);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{JapaneseText(MessageId::LockTimedOut, held, 30)});
  } else {
    // Each pause moves the clock 50 ms: let go after 4 pauses gives 200 ms, after 7 gives 350 ms.
    EXPECT_EQ(waited, std::uint32_t(c.letGoAfter) * 50);
    EXPECT_TRUE(ui_.texts().empty());
  }
  std::vector<std::string> log = c.log;
  // The message contains the temporary path, so the table can only hold the word LOCK, filled in
  // here.
  for (std::string& line : log)
    if (const std::size_t at = line.find("LOCK"); at != std::string::npos)
      line.replace(at, 4, JapaneseText(MessageId::LockTimedOut, held, 30));
  if (log.empty()) {
    EXPECT_EQ(ReadFile(held), "");  // nothing but what the holder wrote
  } else {
    EXPECT_EQ(Log(), log);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LockHeldElsewhere,
    ::testing::Values(
        LockHeldCase{{"TheDaysLogHeldForeverEndsTheProgramUnwritten"}, "log", -1, {}},
        LockHeldCase{{"TheDaysLogLetGoIsTaken"}, "log", 4,
                     {"START", "FOLDER a 1 処理は正常終了しました 0/0/0/0", "FOLDER b 1 処理は正常終了しました 0/0/0/0",
                      "RUN 1 プログラムレベルは正常終了しました"}},
        LockHeldCase{{"SaveDateHeldForeverEndsTheRunAtItsFirstFolder"}, "SaveDate.lst", -1,
                     {"START", "FOLDER a 128 LOCK 0/0/0/0", "RUN 128 LOCK"}},
        LockHeldCase{{"SaveDateLetGoIsTaken"}, "SaveDate.lst", 7,
                     {"START", "FOLDER a 1 処理は正常終了しました 0/0/0/0", "FOLDER b 1 処理は正常終了しました 0/0/0/0",
                      "RUN 1 プログラムレベルは正常終了しました"}}),
    quilltest::RowName());

struct CountdownCase : quilltest::NamedRow {
  std::int32_t seconds;
  int clickWait;  // the wait (from 1) on which a button is clicked
  StripButton button;
  std::uint32_t wakeEveryMs;  // events wake the wait this early; 0: never
  std::vector<std::string> shown;
  int waits;
  bool cancelled;
};

class Countdown : public RunTest, public ::testing::WithParamInterface<CountdownCase> {};

// The callback plays both the user and the event loop: it moves the clock, by less than asked when
// events wake the wait early, and clicks on the chosen wait.
TEST_P(Countdown, ShowsEachSecondAndObeysTheButtons) {
  const auto& c = GetParam();
  const std::uint32_t start = clock_.TickCount();
  window_.onWait = [&](std::uint32_t timeoutMs) {
    clock_.AdvanceTicks(c.wakeEveryMs ? std::min(timeoutMs, c.wakeEveryMs) : timeoutMs);
    return window_.waits == c.clickWait ? c.button : StripButton::None;
  };

  if (c.cancelled) {
    EXPECT_THROW(RunCountdown(c.seconds, window_), RunCancelled);
  } else {
    // StopWaiting cuts the countdown short but lets the run go on; Cancel throws instead.
    EXPECT_EQ(RunCountdown(c.seconds, window_), c.clickWait ? CountdownEnd::Skipped : CountdownEnd::Elapsed);
  }
  EXPECT_EQ(window_.folderTexts, c.shown);
  EXPECT_EQ(window_.waits, c.waits);  // the loop only waits, it never spins
  if (!c.clickWait) {
    // The counter starts 1536 ms before its wrap, so a three-second countdown crosses it; the cast
    // keeps the difference unsigned. The time must exceed the full seconds, not just reach them.
    EXPECT_GT(std::uint32_t(clock_.TickCount() - start), std::uint32_t(c.seconds) * 1000);
  }
}

const std::string k3 = "処理開始まであと 3 秒", k2 = "処理開始まであと 2 秒", k1 = "処理開始まであと 1 秒";

// With wake-ups every 400 ms, two waits cover 800 ms and a third the rest of the second, so three
// seconds take 9 waits while each text is still shown once.
INSTANTIATE_TEST_SUITE_P(
    Runs, Countdown,
    ::testing::Values(CountdownCase{"ThreeTwoOne", 3, 0, StripButton::None, 0, {k3, k2, k1}, 3, false},
                      CountdownCase{"EarlyWakeUpsKeepTheSecond", 3, 0, StripButton::None, 400, {k3, k2, k1}, 9, false},
                      CountdownCase{"WaitStopStartsAtOnce", 3, 2, StripButton::StopWaiting, 0, {k3, k2}, 2, false},
                      CountdownCase{"ProcessStopEndsTheProgram", 3, 1, StripButton::Cancel, 0, {k3}, 1, true}),
    quilltest::RowName());

TEST_F(RunTest, ProcessStopDuringTheWaitWritesNoLog) {
  Seconds("3");
  ClickOnWait(2, StripButton::Cancel);
  EXPECT_THROW(RunQuillrun(ctx_, window_), RunCancelled);
  // The log must be opened only after the countdown, so a cancelled start leaves no trace of a
  // run.
  EXPECT_FALSE(Exists(LogPath()));
  EXPECT_EQ(window_.phases[0], std::vector<std::string>{"待機中"});
}

TEST_F(RunTest, TheWholeStartPlacesWaitsAndRuns) {
  Seconds("2");
  store_.WriteSetting("Quillsweep", "System", "Left", "50");
  store_.WriteSetting("Quillsweep", "System", "Top", "0");
  // Clicks nothing, as waits count from 1, but is needed to move the clock; otherwise the
  // countdown would never see time pass.
  ClickOnWait(0, StripButton::None);

  RunQuillrun(ctx_, window_);

  EXPECT_EQ(window_.placedAt, std::make_pair(50.0, 0.0));
  // The buttons are enabled for the countdown and disabled once it is over.
  EXPECT_EQ(window_.buttonStates, (std::vector<bool>{true, false}));
  EXPECT_EQ(window_.waits, 2);
  EXPECT_EQ(Log(), (std::vector<std::string>{"START", "RUN 1 プログラムレベルは正常終了しました"}));
}

TEST_F(RunTest, NoWaitTimeMeansNoCountdown) {
  RunQuillrun(ctx_, window_);
  EXPECT_TRUE(window_.phases[0].empty());  // Label(0) keeps 起動中 until a folder starts
  EXPECT_TRUE(window_.buttonStates.empty());
  // The defaults for left and top, since neither setting was written.
  EXPECT_EQ(window_.placedAt, std::make_pair(4.0, 6.0));
}

struct PlacementCase : quilltest::NamedRow {
  const char* left;  // nullptr: absent
  const char* wait;
  double expectedLeft;
  std::int32_t expectedWait;
};

class PlacementSettings : public RunTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementSettings, AreReadWithDefaultsAndClamped) {
  const auto& c = GetParam();
  if (c.left) store_.WriteSetting("Quillsweep", "System", "Left", c.left);
  if (c.wait) Seconds(c.wait);
  const Placement p = ReadPlacement(store_);
  EXPECT_DOUBLE_EQ(p.leftPercent, c.expectedLeft);
  // No row writes Top, so it must stay at its default whatever the other two hold.
  EXPECT_DOUBLE_EQ(p.topPercent, 6);
  EXPECT_EQ(p.waitSeconds, c.expectedWait);
}

// Text that is no finite number falls back to the default, 4 for the left edge and 0 for the wait,
// while a number out of range is clamped: to 0 through 100 for the percentage and 0 through 120
// for the seconds. So "inf" gives 4, not 100, and "999" gives 120. The wait takes plain whole
// numbers only, so "2.5" and "1e3" both give 0.
INSTANTIATE_TEST_SUITE_P(
    Values, PlacementSettings,
    ::testing::Values(PlacementCase{"Absent", nullptr, nullptr, 4, 0},
                      PlacementCase{"WholeNumbers", "50", "12", 50, 12},
                      PlacementCase{"FractionalPercentAndBlanks", " 12.5 ", " 7 ", 12.5, 7},
                      PlacementCase{"NotNumbers", "left", "soon", 4, 0},
                      PlacementCase{"InfinityIsNoNumber", "inf", "1e3", 4, 0},
                      PlacementCase{"FractionalWaitIsNoWholeNumber", "0", "2.5", 0, 0},
                      PlacementCase{"NegativeClampsToZero", "-5", "-3", 0, 0},
                      PlacementCase{"TooLargeClamps", "150", "999", 100, 120}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
