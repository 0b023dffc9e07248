#pragma once
// Reads a daily run log back into its entries and runs, for people and
// scripts. Never writes. A torn or damaged entry stops the reading; what came
// before it is kept, and the damage says where and why. A log on disk is
// read entry by entry, a chunk at a time: a reader's memory does not grow
// with the log.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/log_records.h"
#include "platform/file_system.h"

namespace quill {

struct LogStart {};  // kind 7: carries no body
using LogRecord = std::variant<LogStart, RunRecord, FolderRecord, FileRecord, SubfolderRecord>;

struct LogEntry {
  std::size_t offset = 0;  // of the entry's kind byte
  LogRecord record;
};

struct LogDamage {
  std::size_t offset = 0;  // of the kind byte of the entry that could not be read
  std::string description;
};

struct ParsedLog {
  std::vector<LogEntry> entries;    // every complete entry before any damage
  std::optional<LogDamage> damage;  // nullopt when the whole input was read
};

ParsedLog ParseLog(std::string_view bytes);

// The entries of a log, read in order from the first each time: a file is
// read again, so a reader may pass over it twice without keeping it.
class LogEntries {
 public:
  virtual ~LogEntries() = default;
  // Calls each for every whole entry in order until it returns false; then
  // the damage that stopped the reading, or nullopt.
  virtual std::optional<LogDamage> ForEach(const std::function<bool(const LogEntry&)>& each) const = 0;
};

// A log held in memory (a dry run's records, a parsed log).
class LogInMemory : public LogEntries {
 public:
  explicit LogInMemory(const ParsedLog& log) : log_(log) {}
  std::optional<LogDamage> ForEach(const std::function<bool(const LogEntry&)>& each) const override;

 private:
  const ParsedLog& log_;
};

// The most of one log a reader takes: 4 GiB, some 15 million file records,
// far beyond a day of runs. A larger file is named and left unread.
inline constexpr std::uint64_t kMostLogBytes = std::uint64_t(4) << 30;

// Whether the last component of a log's path may be a link.
enum class LogLinks {
  Refused,   // a log of the program directory, opened as its files are
  Followed,  // a file whose path the user typed
};

// A log file open for reading: never blocking (a FIFO in its place is no
// log), a regular file only, read up to the size it had when it was opened,
// so that one that grows meanwhile cannot keep a reader going.
class LogFile : public LogEntries {
 public:
  // Raises NotRegularFile naming path for a link (when links are refused), a
  // folder, a FIFO or a device; LogTooLarge above kMostLogBytes; the
  // platform error (ENOENT for a missing log) otherwise.
  static LogFile Open(const std::string& path, LogLinks links);
  std::uint64_t size() const { return size_; }
  // Raises the platform error of a failed read.
  std::optional<LogDamage> ForEach(const std::function<bool(const LogEntry&)>& each) const override;

 private:
  LogFile(Fd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  Fd fd_;
  std::uint64_t size_;
};

// Every entry of the log at path in memory, links refused: for small logs
// and tests; readers of real logs go through LogFile.
ParsedLog ReadLogFile(const std::string& path);

// The runs and folders of a log, told as its entries come: a RunGrouper
// calls these in the log's order.
class RunGroups {
 public:
  virtual ~RunGroups() = default;
  virtual void RunBegins(std::size_t /*offset*/, bool /*started*/) {}
  virtual void FolderBegins(std::size_t /*offset*/) {}
  virtual void File(const FileRecord& /*record*/, std::size_t /*offset*/) {}
  virtual void Subfolder(const SubfolderRecord& /*record*/, std::size_t /*offset*/) {}
  // record is nullptr for a folder the log leaves unfinished.
  virtual void FolderEnds(const FolderRecord* /*record*/, std::size_t /*offset*/) {}
  // record is nullptr for a run without its closing record.
  virtual void RunEnds(const RunRecord* /*record*/, std::size_t /*offset*/) {}
};

// The one rule that groups entries: a start marker begins a run; file and
// subfolder entries join the open folder of the open run (beginning either
// when none is open); a folder record closes the open folder (or an empty
// one); a run record closes the run, leaving a folder still open unfinished.
// Entries before any start marker make a run that lacks its start.
class RunGrouper {
 public:
  explicit RunGrouper(RunGroups& groups) : groups_(groups) {}
  void Add(const LogEntry& entry);
  void Start(std::size_t offset);
  void Add(const RunRecord& record, std::size_t offset);
  void Add(const FolderRecord& record, std::size_t offset);
  void Add(const FileRecord& record, std::size_t offset);
  void Add(const SubfolderRecord& record, std::size_t offset);
  // Ends what is still open, unfinished.
  void Finish();

 private:
  void OpenRun(std::size_t offset);
  void OpenFolder(std::size_t offset);
  RunGroups& groups_;
  bool runOpen_ = false, folderOpen_ = false;
};

// One configured folder of a run: its file and subfolder entries, then its
// closing record. The record is missing when the log stops inside the folder.
struct LoggedFolder {
  std::vector<LogEntry> items;
  std::optional<FolderRecord> record;
  std::size_t offset = 0;        // of its first entry
  std::size_t recordOffset = 0;  // of its closing record, when there is one
};

// One run: from a start marker to its closing record. A run lacks its start
// when entries come before any marker, and its closing record when the run
// was still going or ended abnormally.
struct LoggedRun {
  bool started = false;
  std::size_t offset = 0;
  std::vector<LoggedFolder> folders;
  std::optional<RunRecord> closing;
  std::size_t closingOffset = 0;
};

// The whole grouping in memory, by RunGrouper's rule.
std::vector<LoggedRun> GroupRuns(const std::vector<LogEntry>& entries);

// "run", "folder", "file", "subfolder", "start", or "unknown".
const char* LogKindName(std::uint8_t kind);

// Whether a record of the kind can carry the status (run and folder: 1, 128;
// file: 1, 2, 3; subfolder: 1, 2, 128).
bool IsKnownStatus(std::uint8_t kind, std::uint8_t status);

}  // namespace quill
