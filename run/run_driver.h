#pragma once
// The run of the deleter: start-up steps, placement, the countdown, then
// every configured folder in case-insensitive order, logged in the log of
// the day and closed by the run's record.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "run/exit_status.h"
#include "run/run_news.h"
#include "settings/app_context.h"

namespace quill {

class LogSink;
class RunDisplay;
class RunWindow;
class SettingsStore;
struct DryRunPlan;
struct RunRecord;

// "処理中止" during the countdown: the program ends, nothing written, and
// the user asked for it (exit status 0).
struct RunCancelled : EndProgram {};

// What the exit status is made of.
struct RunOutcome {
  bool folderFailed = false;  // a folder ended with status 128
  bool runFailed = false;     // the run's record has status 128
  bool logFailed = false;     // the closing record could not be written
  // When the run's processing began, as its closing record carries it (0: no
  // run was logged).
  double startTime = 0;
  // A lock that could not be had broke the run off: what the user is told.
  Message lockFailure;
  // What the records of the run add up to, counted as each was written.
  LogTally tally;
  // For a run whose closing record was written: what it did and the day of
  // its log, for the notification after it (which reads no log again).
  std::optional<RunNews> news;
  ExitStatus Exit() const {
    return folderFailed || runFailed || logFailed ? ExitStatus::Failed : ExitStatus::Done;
  }
};

// The window's settings as the run uses them.
struct Placement {
  double leftPercent;   // 0..100
  double topPercent;    // 0..100
  std::int32_t waitSeconds;  // 0..120; 0 means no countdown
};
// Left, Top and WaitTime as settings/settings_keys.h reads them.
Placement ReadPlacement(SettingsStore& store);

enum class CountdownEnd { Elapsed, Skipped };

// Counts seconds down to 1 on the window, each second lasting just over 1000
// ticks of quill::clock() (taken modulo 2^32), waiting in the window's event
// loop. "待機中止" (button 1) ends it at once; "処理中止" (button 2) throws
// RunCancelled.
CountdownEnd RunCountdown(std::int32_t seconds, RunWindow& window);

// What the run and the dry run share: every folder of Code.lst in
// case-insensitive order through the folder stage, then the closing record
// into log: status 1, or 128 and the error's text when an error broke the
// run off. With a plan nothing is deleted, SaveDate.lst is only read and a
// missing Code.lst is not created. A failure of the closing write raises.
RunOutcome RunEveryFolder(const std::string& programDirectory, SettingsStore& store, RunDisplay& display,
                          LogSink& log, RunRecord& run, DryRunPlan* plan);

// The run proper: opens the log of the day (a failure is shown through
// ctx.ui and throws EndProgram, with nothing written), writes the start
// marker, processes every folder of Code.lst and writes the closing record
// with status 1, or 128 and the error's text when an error broke the run off.
RunOutcome RunFolders(AppContext& ctx, RunDisplay& display);

// A run that could not start (no memory for its window): the start marker
// and a closing record with status 128 and why in the log of the day, when
// the store is of this version (an older program directory still waits for
// its conversion); nothing otherwise. Whatever fails, nothing is raised.
void LogRunThatCouldNotStart(const std::string& programDirectory, SettingsStore& store, const Message& why) noexcept;

// The whole program after the window exists: RunStartupSteps, placement,
// countdown (unless countdown is false), RunFolders. Returns when the run has
// ended; EndProgram passes through for the caller to exit. An error of the
// store or of a file before the log is open is shown through ctx.ui and
// becomes EndProgram.
RunOutcome RunQuillrun(AppContext& ctx, RunWindow& window, bool countdown = true);

}  // namespace quill
