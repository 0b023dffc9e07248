#pragma once
// The deleter's folder stage over a real program directory (its own store,
// SaveDate.lst and log of the day), with a display that shows nothing. The
// deletions run on the largest pool, which has the most ways to go wrong.
#include <string>
#include <vector>

#include "engine/first_seen.h"
#include "engine/log_reader.h"
#include "run/process_folder.h"
#include "run/run_display.h"
#include "run/run_log.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace quill::reliability {

class SilentDisplay : public RunDisplay {
 public:
  void ShowPhase(PhaseLine, const Message&) override {}
  void ShowFolder(const Message&) override {}
  void ShowProgress(const std::string&) override {}
};

class StageHarness {
 public:
  explicit StageHarness(const std::string& programDirectory)
      : store_(programDirectory + "/settings.sqlite3"),
        firstSeen_(programDirectory),
        env_{firstSeen_},
        log_(RunLog::Open(programDirectory, 47000.5)),
        stage_{programDirectory, store_, display_, log_, run_, env_} {
    WriteRangeSetting(store_, kDeleteWorkersSetting, kDeleteWorkersSetting.maximum);
  }

  void Run(const std::string& folder) { ProcessFolder(stage_, folder); }
  // Every entry of the log so far.
  std::vector<LogEntry> AllEntries() const { return ReadLogFile(log_.path()).entries; }
  const std::string& LogPath() const { return log_.path(); }

  // ProcessFolder, then the log entries it wrote.
  std::vector<LogEntry> Process(const std::string& folder) {
    ProcessFolder(stage_, folder);
    ParsedLog parsed = ReadLogFile(log_.path());
    std::vector<LogEntry> fresh(parsed.entries.begin() + static_cast<long>(consumed_), parsed.entries.end());
    consumed_ = parsed.entries.size();
    return fresh;
  }

 private:
  SettingsStore store_;
  FirstSeenStore firstSeen_;
  RunEnvironment env_;
  SilentDisplay display_;
  RunRecord run_;
  RunLog log_;
  FolderStage stage_;
  std::size_t consumed_ = 0;
};

}  // namespace quill::reliability
