/*
 * Makes sample log records and turns them into the bytes of log entries. A test fills a record
 * with one of the makers, adjusts it if needed, passes it to Entry and joins the results after
 * StartEntry. The makers share figures and a default folder, so that their records fit together as
 * one run.
 */
#pragma once
// Builds daily-log bytes entry by entry with the writer's own encoders.
#include <string>

#include "engine/log_records.h"
#include "platform/ole_date.h"

namespace quill::testing {

inline std::string StartEntry() { return std::string(1, static_cast<char>(kLogStart)); }

// An entry is its kind byte followed by the encoded record. The kind has to agree with the
// record's type; the Entry overloads below pair the two, so callers need not.
template <typename Record>
std::string LogEntryBytes(std::uint8_t kind, const Record& record) {
  PackedWriter out;
  out.Byte(kind);
  Encode(out, record);
  return out.Take();
}
inline std::string Entry(const RunRecord& r) { return LogEntryBytes(kLogRun, r); }
inline std::string Entry(const FolderRecord& r) { return LogEntryBytes(kLogFolder, r); }
inline std::string Entry(const FileRecord& r) { return LogEntryBytes(kLogFile, r); }
inline std::string Entry(const SubfolderRecord& r) { return LogEntryBytes(kLogSubfolder, r); }

// 2026-12-20 08:15:02 local time, as the log stores it.
inline const double kRunStart = OleDateFromLocal({2026, 12, 20, 8, 15, 2});

// The totals fit files of the size File gives: three examined make 3 * 120 = 360 bytes, and one
// deleted makes 120.
inline RunRecord DoneRun() {
  RunRecord r;
  r.startTime = kRunStart;
  r.filesExamined = 3;
  r.bytesExamined = 360;
  r.filesDeleted = 1;
  r.bytesDeleted = 120;
  r.foldersFound = 1;
  r.foldersRemoved = 1;
  r.status = kStatusDone;
  r.message = "プログラムレベルは正常終了しました";
  return r;
}

// The file and folder counts equal those of DoneRun, so one such folder accounts for the whole
// run.
inline FolderRecord DoneFolder(const std::string& folder) {
  FolderRecord r;
  r.folder = folder;
  r.subfolderFiles = -1;
  r.deleteSubfolders = -1;
  r.filesExamined = 3;
  r.filesDeleted = 1;
  r.foldersFound = 1;
  r.foldersRemoved = 1;
  r.status = kStatusDone;
  r.message = "フォルダレベルは正常終了しました";
  return r;
}

inline FileRecord File(const std::string& dir, const std::string& name, std::uint8_t status,
                       const std::string& message, const std::string& folder = "/tmp/work") {
  FileRecord r;
  r.fileName = name;
  r.directory = dir;
  r.folder = folder;
  r.size = 120;
  r.modified = OleDateFromLocal({2026, 12, 1, 10, 0, 0});
  r.status = status;
  r.message = message;
  return r;
}

// The folder is the default one of File, so entries from both belong together unless File is given
// another.
inline SubfolderRecord Subfolder(const std::string& path, std::uint8_t status,
                                 const std::string& message) {
  SubfolderRecord r;
  r.path = path;
  r.folder = "/tmp/work";
  r.status = status;
  r.message = message;
  return r;
}

}  // namespace quill::testing
