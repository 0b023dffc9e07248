#include "run/run_driver.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/code_file.h"
#include "engine/first_seen.h"
#include "engine/interpreter.h"
#include "engine/log_reader.h"
#include "engine/log_records.h"
#include "engine/log_summary.h"
#include "engine/working_list.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/interaction.h"
#include "run/process_folder.h"
#include "run/run_display.h"
#include "run/run_log.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/startup_guard.h"
#include "settings/stored_version.h"
#include "run/run_restore.h"

namespace quill {
namespace {

// Anything at path, a link included (the reader then refuses it as a run would).
bool Present(const std::string& path) {
  struct stat st;
  return fs().Lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Passes every record on, notes a folder that ended with status 128 and
// counts each record once it has been written, as a reader of the log would.
class RunWatch : public LogSink {
 public:
  explicit RunWatch(LogSink& inner) : inner_(inner) {}
  bool folderFailed() const { return folderFailed_; }
  const LogTally& tally() const { return tallier_.tally(); }
  void Write(const RunRecord& record) override {
    inner_.Write(record);
    grouper_.Add(record, 0);
  }
  void Write(const FolderRecord& record) override {
    if (record.status == kStatusError) folderFailed_ = true;
    inner_.Write(record);
    grouper_.Add(record, 0);
  }
  void Write(const FileRecord& record) override {
    inner_.Write(record);
    grouper_.Add(record, 0);
  }
  void Write(const SubfolderRecord& record) override {
    inner_.Write(record);
    grouper_.Add(record, 0);
  }

 private:
  LogSink& inner_;
  bool folderFailed_ = false;
  LogTallier tallier_;
  RunGrouper grouper_{tallier_};
};

// The run's waits for locks, told on its window.
class LockWaitOnWindow : public LockWaitNotice {
 public:
  explicit LockWaitOnWindow(RunWindow& window) : window_(window) {}
  void Waiting(const std::string& path) override { window_.ShowLockWait(path); }
  void WaitOver() override { window_.EndLockWait(); }

 private:
  RunWindow& window_;
};

}  // namespace

Placement ReadPlacement(SettingsStore& store) {
  Placement p;
  p.leftPercent = ReadRangeSetting(store, kLeftSetting);
  p.topPercent = ReadRangeSetting(store, kTopSetting);
  p.waitSeconds = static_cast<std::int32_t>(ReadRangeSetting(store, kWaitTimeSetting));
  return p;
}

CountdownEnd RunCountdown(std::int32_t seconds, RunWindow& window) {
  for (std::int32_t left = seconds; left > 0; --left) {
    window.ShowFolder(Message(MessageId::Countdown, left));
    const std::uint32_t start = clock().TickCount();
    for (;;) {
      const std::uint32_t elapsed = clock().TickCount() - start;  // wraps modulo 2^32
      if (elapsed > 1000) break;
      const StripButton clicked = window.WaitForEvents(1001 - elapsed);
      if (clicked == StripButton::StopWaiting) return CountdownEnd::Skipped;
      if (clicked == StripButton::Cancel) throw RunCancelled{};
    }
  }
  return CountdownEnd::Elapsed;
}

RunOutcome RunEveryFolder(const std::string& programDirectory, SettingsStore& store, RunDisplay& display,
                          LogSink& log, RunRecord& run, DryRunPlan* plan) {
  RunWatch watched(log);
  RunOutcome outcome;
  try {
    WorkingList folders(/*sorted=*/true);
    // A dry run leaves a missing Code.lst missing: it holds no folder either way.
    if (!plan || Present(CodeFilePath(programDirectory)))
      for (auto& path : ReadFolderList(programDirectory)) folders.Append(std::move(path));
    FirstSeenStore firstSeen(programDirectory, plan ? FirstSeenAccess::ReadOnly : FirstSeenAccess::ReadWrite);
    RunEnvironment env{firstSeen};
    FolderStage stage{programDirectory, store, display, watched, run, env};
    stage.dryRun = plan;
    for (const auto& folder : folders.Entries()) ProcessFolder(stage, folder);
    run.status = kStatusDone;
    run.message = StoredText(MessageId::RunDone);
  } catch (const std::exception& e) {
    run.status = kStatusError;
    run.message = MessageOf(e).Japanese();
    if (const auto* own = dynamic_cast<const QuillError*>(&e); own && own->kind() == ErrorKind::Lock)
      outcome.lockFailure = own->message();
  }
  outcome.folderFailed = watched.folderFailed();
  outcome.runFailed = run.status == kStatusError;
  watched.Write(run);
  outcome.tally = watched.tally();
  return outcome;
}

RunOutcome RunFolders(AppContext& ctx, RunDisplay& display) {
  RunRecord run;
  run.startTime = NowOleDate();
  std::optional<RunLog> log;
  const double opened = NowOleDate();
  try {
    log.emplace(RunLog::Open(ctx.programDirectory, opened));
    log->WriteStart();
  } catch (const QuillError& e) {
    ctx.ui.ShowMessage(e.message());
    throw EndProgram{};
  }

  RunOutcome outcome;
  try {
    outcome = RunEveryFolder(ctx.programDirectory, ctx.store, display, *log, run, nullptr);
    outcome.startTime = run.startTime;
    outcome.news = RunNews{outcome.tally, LogDay(opened), log->path()};
    log->Close();
    // The notification may offer to undo the run: it needs the run's number in the day's log.
    if (outcome.tally.filesTrashed > 0) outcome.news->run = RunStartedAt(log->path(), run.startTime);
    // Logged like any error that breaks the run off, and said: the user may wait on it.
    if (!outcome.lockFailure.empty()) ctx.ui.ShowMessage(outcome.lockFailure);
  } catch (const QuillError& e) {
    // The program ends now either way; the log cannot hold it, so the user is told.
    outcome.logFailed = true;
    ctx.ui.ShowMessage(e.message());
  }
  return outcome;
}

void LogRunThatCouldNotStart(const std::string& programDirectory, SettingsStore& store, const Message& why) noexcept {
  try {
    if (ReadStoredVersion(store, kAppName) != kCurrentVersion) return;
    RunRecord run;
    run.startTime = NowOleDate();
    run.status = kStatusError;
    run.message = why.Japanese();
    RunLog log = RunLog::Open(programDirectory, run.startTime);
    log.WriteStart();
    log.Write(run);
    log.Close();
  } catch (const std::exception&) {
    // Where the log cannot be had, the line on stderr is all there is.
  }
}

RunOutcome RunQuillrun(AppContext& ctx, RunWindow& window, bool countdown) {
  LockWaitOnWindow notice(window);
  const ScopedLockWaitNotice told(notice);
  Placement placement{};
  try {
    RunStartupSteps(ctx);
    placement = ReadPlacement(ctx.store);
  } catch (const QuillError& e) {
    // A store or file that fails before the log is open: shown, and the program ends.
    ctx.ui.ShowMessage(e.message());
    throw EndProgram{};
  }
  window.PlaceAndShow(placement.leftPercent, placement.topPercent);
  if (countdown && placement.waitSeconds > 0) {
    window.ShowPhase(PhaseLine::Upper, Message(MessageId::PhaseWaiting));
    window.ShowButtons(true);
    RunCountdown(placement.waitSeconds, window);
    window.ShowButtons(false);
  }
  return RunFolders(ctx, window);
}

}  // namespace quill
