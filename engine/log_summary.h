#pragma once
// What the daily logs add up to: per day and per configured folder, the runs,
// files examined, deleted and moved to the trash, bytes freed, protected
// files and errors. Reads only. A damaged log counts up to its damage; a file
// of the log's name that is no log of this format is named and left out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "platform/message.h"

namespace quill {

struct LogTally {
  std::int64_t runs = 0;
  std::int64_t filesExamined = 0;
  std::int64_t filesDeleted = 0;   // deleted or moved to the trash
  std::int64_t filesTrashed = 0;   // of those, moved to the trash
  std::int64_t bytesFreed = 0;     // sizes of the files deleted or trashed
  std::int64_t filesProtected = 0;
  // Files not deleted, subfolders that could not be removed, folders and runs
  // broken off by an error.
  std::int64_t errors = 0;
  std::int64_t foldersWithErrors = 0;

  void Add(const LogTally& other);
};

struct DaySummary {
  int year = 0, month = 0, day = 0;
  std::string path;                 // of its log
  LogTally tally;
  std::optional<LogDamage> damage;  // counted up to here
};

struct FolderSummary {
  std::string folder;
  LogTally tally;  // runs: the runs that handled the folder
};

struct UnreadLog {
  std::string path;
  Message reason;
};

struct LogSummary {
  std::vector<DaySummary> days;        // oldest first
  std::vector<FolderSummary> folders;  // by path, byte order
  std::vector<UnreadLog> unread;       // other formats, unreadable files
  LogTally total;
};

// "1.5 MB", "120 バイト" ("120 bytes"): sizes as people read them.
Message ShownBytes(std::int64_t bytes);

// The tally of one run, as grouped from its log; folders of the run are
// added to perFolder when it is given.
LogTally TallyRun(const LoggedRun& run, std::vector<FolderSummary>* perFolder = nullptr);

// The logs "YYYY／MM／DD.QS" of programDirectory. lastDays: only the days from
// lastDays - 1 days before the day of now up to it (nullopt: every log).
LogSummary SummarizeLogs(const std::string& programDirectory, std::optional<int> lastDays, double now);

}  // namespace quill
