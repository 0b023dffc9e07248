#pragma once
// What the daily logs add up to: per day and per configured folder, the runs,
// files examined, files deleted and the bytes they freed, files moved to the
// trash and their bytes, protected files and errors. Reads only. A damaged log counts up to its damage; a file
// of the log's name that is no log of this format is named and left out.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "platform/message.h"

namespace quill {

// A file moved to the trash is not freed: it still takes its room until the
// trash is emptied, and it can be put back. Deleted and trashed files are
// counted apart, and only deleted ones free bytes.
struct LogTally {
  std::int64_t runs = 0;
  std::int64_t filesExamined = 0;
  std::int64_t filesDeleted = 0;   // deleted: gone
  std::int64_t filesTrashed = 0;   // moved to the trash: recoverable
  std::int64_t bytesFreed = 0;     // sizes of the files deleted
  std::int64_t bytesTrashed = 0;   // sizes of the files moved to the trash
  // Put back from the trash by a restore: taken off the trashed ones above.
  std::int64_t filesRestored = 0;
  std::int64_t bytesRestored = 0;
  std::int64_t filesProtected = 0;
  // Files not deleted, subfolders that could not be removed, folders and runs
  // broken off by an error.
  std::int64_t errors = 0;
  std::int64_t foldersWithErrors = 0;

  void Add(const LogTally& other);
  bool operator==(const LogTally&) const = default;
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

// Counts runs as a RunGrouper tells them: tally() is every run it was told
// of, and each folder's count goes into perFolder, by the folder's path,
// when it is given.
class LogTallier : public RunGroups {
 public:
  explicit LogTallier(std::map<std::string, LogTally>* perFolder = nullptr) : perFolder_(perFolder) {}
  const LogTally& tally() const { return total_; }

  void RunBegins(std::size_t offset, bool started) override;
  void FolderBegins(std::size_t offset) override;
  void File(const FileRecord& record, std::size_t offset) override;
  void Subfolder(const SubfolderRecord& record, std::size_t offset) override;
  void FolderEnds(const FolderRecord* record, std::size_t offset) override;
  void RunEnds(const RunRecord* record, std::size_t offset) override;

 private:
  void Name(const std::string& folder);
  std::map<std::string, LogTally>* perFolder_;
  LogTally total_, run_, folder_;
  bool folderFailed_ = false, named_ = false;
  std::string folderName_;
};

// The logs "YYYY／MM／DD.QS" of programDirectory, each read entry by entry
// as LogFile opens the program directory's logs. lastDays: only the days
// from lastDays - 1 days before the day of now up to it (nullopt: every log).
LogSummary SummarizeLogs(const std::string& programDirectory, std::optional<int> lastDays, double now);

}  // namespace quill
