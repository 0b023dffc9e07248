#include "engine/log_reader.h"

#include <cstdio>
#include <type_traits>

#include "platform/errors.h"
#include "platform/file_system.h"

namespace quill {

namespace {

std::string Hex(std::uint8_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value);
  return buffer;
}

// Decodes the body of one kind; nullopt for a kind the format does not have.
std::optional<LogRecord> DecodeBody(std::uint8_t kind, PackedReader& in) {
  switch (kind) {
    case kLogStart: return LogRecord{LogStart{}};
    case kLogRun: return LogRecord{DecodeRunRecord(in)};
    case kLogFolder: return LogRecord{DecodeFolderRecord(in)};
    case kLogFile: return LogRecord{DecodeFileRecord(in)};
    case kLogSubfolder: return LogRecord{DecodeSubfolderRecord(in)};
    default: return std::nullopt;
  }
}

std::optional<std::uint8_t> StatusOfRecord(const LogRecord& record) {
  return std::visit(
      [](const auto& r) -> std::optional<std::uint8_t> {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, LogStart>) {
          return std::nullopt;
        } else {
          return r.status;
        }
      },
      record);
}

}  // namespace

const char* LogKindName(std::uint8_t kind) {
  switch (kind) {
    case kLogStart: return "start";
    case kLogRun: return "run";
    case kLogFolder: return "folder";
    case kLogFile: return "file";
    case kLogSubfolder: return "subfolder";
    default: return "unknown";
  }
}

bool IsKnownStatus(std::uint8_t kind, std::uint8_t status) {
  switch (kind) {
    case kLogRun:
    case kLogFolder: return status == kStatusDone || status == kStatusError;
    case kLogFile:
      return status == kStatusDone || status == kStatusNotDone || status == kStatusProtected;
    case kLogSubfolder:
      return status == kStatusDone || status == kStatusNotDone || status == kStatusError;
    default: return false;
  }
}

ParsedLog ParseLog(std::string_view bytes) {
  ParsedLog log;
  PackedReader in(bytes);
  while (!in.AtEnd()) {
    const std::size_t start = in.position();
    const std::uint8_t kind = in.Byte();
    const std::string name = std::string(LogKindName(kind)) + " record";
    std::optional<LogRecord> record;
    try {
      record = DecodeBody(kind, in);
    } catch (const QuillError& e) {
      if (e.kind() != ErrorKind::ReadError) throw;
      std::string what = in.position() == start + 1 && in.AtEnd()
                             ? name + " has no body: the log ends right after its kind byte"
                             : name + " is cut short or damaged: its field at byte " +
                                   std::to_string(in.position()) + " needs more bytes than the " +
                                   std::to_string(in.remaining()) + " left in the log";
      log.damage = LogDamage{start, what};
      return log;
    }
    if (!record) {
      log.damage = LogDamage{start, "unknown record kind " + Hex(kind) +
                                        ": this is not a log entry, the log is damaged here"};
      return log;
    }
    if (auto status = StatusOfRecord(*record); status && !IsKnownStatus(kind, *status)) {
      // A body read out of step (a lost kind byte or a cut-short body before it)
      // shows up as a status no record of its kind carries.
      log.damage = LogDamage{start, name + " has status " + std::to_string(*status) +
                                        ", which no " + name +
                                        " carries: the log is damaged here"};
      return log;
    }
    log.entries.push_back(LogEntry{start, std::move(*record)});
  }
  return log;
}

ParsedLog ReadLogFile(const std::string& path) { return ParseLog(ReadWholeFile(path)); }

std::vector<LoggedRun> GroupRuns(const std::vector<LogEntry>& entries) {
  std::vector<LoggedRun> runs;
  // The folder that file and subfolder entries join until its record closes it.
  bool folderOpen = false;
  auto currentRun = [&](std::size_t offset) -> LoggedRun& {
    if (runs.empty() || runs.back().closing) {
      runs.push_back(LoggedRun{});
      runs.back().offset = offset;
      folderOpen = false;
    }
    return runs.back();
  };
  auto currentFolder = [&](std::size_t offset) -> LoggedFolder& {
    LoggedRun& run = currentRun(offset);
    if (!folderOpen) {
      run.folders.push_back(LoggedFolder{});
      run.folders.back().offset = offset;
      folderOpen = true;
    }
    return run.folders.back();
  };

  for (const LogEntry& entry : entries) {
    if (std::holds_alternative<LogStart>(entry.record)) {
      runs.push_back(LoggedRun{});
      runs.back().started = true;
      runs.back().offset = entry.offset;
      folderOpen = false;
    } else if (const auto* run = std::get_if<RunRecord>(&entry.record)) {
      LoggedRun& current = currentRun(entry.offset);
      current.closing = *run;
      current.closingOffset = entry.offset;
      folderOpen = false;
    } else if (const auto* folder = std::get_if<FolderRecord>(&entry.record)) {
      LoggedFolder& current = currentFolder(entry.offset);
      current.record = *folder;
      current.recordOffset = entry.offset;
      folderOpen = false;
    } else {
      currentFolder(entry.offset).items.push_back(entry);
    }
  }
  return runs;
}

}  // namespace quill
