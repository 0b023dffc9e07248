#pragma once
// The daily run log, program directory + "/YYYY／MM／DD.QS": kind bytes and
// records in the packed encoding, appended run after run.
#include <cstdint>
#include <string>

#include "platform/packed_record.h"

namespace quill {

// The kind byte in front of every record of a log.
enum LogKind : std::uint8_t {
  kLogRun = 1,
  kLogFolder = 3,
  kLogFile = 4,
  kLogStart = 7,
  kLogSubfolder = 8,
};

// The status byte of every record; the records keep it as a plain byte, so
// that a reader shows whatever a log holds.
enum LogStatus : std::uint8_t {
  kStatusDone = 1,
  kStatusNotDone = 2,
  kStatusProtected = 3,
  kStatusError = 128,
};

struct RunRecord {
  double startTime = 0;
  std::int32_t filesExamined = 0, bytesExamined = 0, filesDeleted = 0, bytesDeleted = 0;
  std::int32_t foldersFound = 0, foldersRemoved = 0;
  std::uint8_t status = 0;
  std::string message;
};

struct FolderRecord {
  std::string folder;
  std::int16_t subfolderFiles = 0, deleteSubfolders = 0, ignoreUserProtection = 0,
               ignoreSystemProtection = 0;
  std::int32_t filesExamined = 0, filesDeleted = 0, foldersFound = 0, foldersRemoved = 0;
  std::uint8_t status = 0;
  std::string message;
};

struct FileRecord {
  std::string fileName, directory, folder;
  std::int32_t size = 0;
  double modified = 0;
  std::uint8_t status = 0;
  std::string message;
};

struct SubfolderRecord {
  std::string path, folder;
  std::uint8_t status = 0;
  std::string message;
};

void Encode(PackedWriter& out, const RunRecord& r);
void Encode(PackedWriter& out, const FolderRecord& r);
void Encode(PackedWriter& out, const FileRecord& r);
void Encode(PackedWriter& out, const SubfolderRecord& r);
RunRecord DecodeRunRecord(PackedReader& in);
FolderRecord DecodeFolderRecord(PackedReader& in);
FileRecord DecodeFileRecord(PackedReader& in);
SubfolderRecord DecodeSubfolderRecord(PackedReader& in);

// Whether every text of the record fits the encoding (65,535 bytes each).
bool FitsEncoding(const FileRecord& r);
bool FitsEncoding(const SubfolderRecord& r);
// Cuts each text the encoding cannot hold to its longest beginning of whole
// characters that fits with "…" after it, so that the record can be logged.
void FitForLog(FileRecord& r);
void FitForLog(SubfolderRecord& r);

// A file moved to the trash instead of being deleted: logged as done, with
// the message FileTrashed.
bool WentToTrash(const FileRecord& record);

// A restore's records, appended to the log of the run it undoes as a run of
// their own: a file put back is logged as done with FileRestored, one left
// in the trash as not done with RestoreKept and why; its folder and run
// records carry RestoreFolderDone and RestoreRunDone.
bool CameBack(const FileRecord& record);
bool LeftInTrash(const FileRecord& record);
bool IsRestore(const FolderRecord& record);
bool IsRestore(const RunRecord& record);

// "2026／12／20.QS" for the local date of the OLE date.
std::string LogFileName(double oleDate);

// Sizes and byte totals are stored in 32 bits: clamp instead of overflowing.
std::int32_t ClampToInt32(std::int64_t value);
void AddClamped(std::int32_t& total, std::int64_t amount);

}  // namespace quill
