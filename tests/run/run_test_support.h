#pragma once
// Shared by the deleter's tests: a window that records what it was shown and
// clicks on cue, a parser of log bytes, and folder programs in a line.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/folder_code.h"
#include "engine/log_records.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"
#include "run/run_display.h"

namespace quill::testing {

class RecordingWindow : public RunWindow {
 public:
  // Messages as the Japanese window shows them.
  void ShowPhase(PhaseLine line, const Message& text) override {
    phases[static_cast<int>(line)].push_back(text.Japanese());
  }
  void ShowFolder(const Message& text) override { folderTexts.push_back(text.Japanese()); }
  void ShowProgress(const std::string& text) override { progress.push_back(text); }
  void PlaceAndShow(double left, double top) override { placedAt = {left, top}; shown = true; }
  void ShowButtons(bool visible) override { buttonStates.push_back(visible); }
  void ShowLockWait(const std::string& path) override { lockWaits.push_back("waiting " + path); }
  void EndLockWait() override { lockWaits.push_back("over"); }
  // Each wait lets the clock run for the whole timeout unless onWait says otherwise.
  StripButton WaitForEvents(std::uint32_t timeoutMs) override {
    ++waits;
    return onWait ? onWait(timeoutMs) : StripButton::None;
  }

  std::vector<std::string> phases[2];
  std::vector<std::string> folderTexts, progress;
  std::pair<double, double> placedAt{-1, -1};
  bool shown = false;
  std::vector<bool> buttonStates;
  std::vector<std::string> lockWaits;
  int waits = 0;
  std::function<StripButton(std::uint32_t)> onWait;
};

struct LogEntry {
  std::uint8_t kind;
  RunRecord run;
  FolderRecord folder;
  FileRecord file;
  SubfolderRecord subfolder;
};
std::vector<LogEntry> ParseLog(const std::string& bytes);

// "FILE <name> <status> <message>", "SUB <path> <status> <message>",
// "FOLDER <folder> <status> <message> <examined>/<deleted>/<found>/<removed>",
// "RUN <status> <message>", "START"; base is cut from the front of paths.
std::string Describe(const LogEntry& entry, const std::string& base);
std::vector<std::string> Describe(const std::vector<LogEntry>& entries, const std::string& base);

// A record for path running the given (opcode, argument) lines from slot 1.
FolderCode Program(const std::string& path, std::vector<std::pair<std::uint8_t, std::string>> lines,
                   std::int16_t subfolderFiles = 0, std::int16_t deleteSubfolders = 0,
                   std::int16_t ignoreUser = 0, std::int16_t ignoreSystem = 0);

// Fails the log writes whose numbers are listed (counted from 1) with ENOSPC,
// for as long as it lives.
class FailingWrites {
 public:
  explicit FailingWrites(const std::vector<int>& failing) {
    for (int n : failing) faults_.FailNth(FsCall::Write, n, ENOSPC);
  }

 private:
  FaultInjectingFileSystem faults_;
  ScopedFileSystem installed_{faults_};
};

}  // namespace quill::testing
