#pragma once
// A folder stage over real temporary folders: a program directory with its
// own store and log, a work folder to clean, a recording window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/code_file.h"
#include "engine/first_seen.h"
#include "engine/instruction_table.h"
#include "run/process_folder.h"
#include "run/run_log.h"
#include "run_test_support.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quill::testing {

class FolderStageTest : public ::testing::Test {
 protected:
  FolderStageTest()
      : store_(programDir_ / "settings.sqlite3"),
        firstSeen_(programDir_.path()),
        env_{firstSeen_},
        log_(RunLog::Open(programDir_.path(), 47000.5)),
        stage_(programDir_.path(), store_, window_, log_, run_, env_) {}

  std::string Work(const std::string& name) const { return work_ / name; }
  void Configure(const FolderCode& code) { AppendFolderCode(programDir_.path(), code); }
  void ProtectName(const std::string& pattern) { store_.WriteSetting("Quillsweep", "NonFilenames", pattern, ""); }

  // Processes the folder and returns the log entries written since the last call.
  std::vector<LogEntry> Process(const std::string& listedPath) {
    ProcessFolder(stage_, listedPath);
    return TakeLog();
  }
  std::vector<LogEntry> TakeLog() {
    const std::string bytes = ReadFile(log_.path());
    auto entries = ParseLog(bytes.substr(consumed_));
    consumed_ = bytes.size();
    return entries;
  }
  std::vector<std::string> Described(const std::vector<LogEntry>& entries) const {
    return Describe(entries, work_.path() + "/");
  }

  // The folder's and the run's counters are the sums over the file records
  // of the one folder processed so far: every record of a file counts as
  // examined, whatever became of the file.
  void ExpectCountersMatchRecords(const std::vector<LogEntry>& entries) const {
    std::int32_t files = 0, deleted = 0;
    std::int64_t bytes = 0, bytesDeleted = 0;
    for (const LogEntry& e : entries) {
      if (e.kind != kLogFile) continue;
      ++files;
      bytes += e.file.size;
      if (e.file.status == kStatusDone) {
        ++deleted;
        bytesDeleted += e.file.size;
      }
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().folder.filesExamined, files);
    EXPECT_EQ(entries.back().folder.filesDeleted, deleted);
    EXPECT_EQ(run_.filesExamined, files);
    EXPECT_EQ(run_.bytesExamined, bytes);
    EXPECT_EQ(run_.bytesDeleted, bytesDeleted);
  }

  TempDir programDir_;
  TempDir work_;
  SettingsStore store_;
  FirstSeenStore firstSeen_;
  RunEnvironment env_;
  RecordingWindow window_;
  RunRecord run_;
  RunLog log_;
  FolderStage stage_;
  std::size_t consumed_ = 0;
};

// The usual program: every *.tmp of the folder goes.
inline std::vector<std::pair<std::uint8_t, std::string>> TmpFiles() {
  return {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}};
}

}  // namespace quill::testing
