#pragma once
// Reads a daily run log back into its entries and runs, for people and
// scripts. Never writes. A torn or damaged entry stops the reading; what came
// before it is kept, and the damage says where and why.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/log_records.h"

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

// Reads the file (read-only) and parses it. Raises the platform error when the
// file cannot be opened or read.
ParsedLog ReadLogFile(const std::string& path);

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

std::vector<LoggedRun> GroupRuns(const std::vector<LogEntry>& entries);

// "run", "folder", "file", "subfolder", "start", or "unknown".
const char* LogKindName(std::uint8_t kind);

// Whether a record of the kind can carry the status (run and folder: 1, 128;
// file: 1, 2, 3; subfolder: 1, 2, 128).
bool IsKnownStatus(std::uint8_t kind, std::uint8_t status);

}  // namespace quill
