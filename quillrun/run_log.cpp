/*
 * Appends a run's records to a log file, each as a kind byte with the encoded record behind it;
 * the start mark is the byte alone. Every entry goes through Append, which locks the file around
 * the write.
 */
#include "quillrun/run_log.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/path_rules.h"
#include "platform/program_file.h"

namespace quill {

// The name is derived from now once: later entries go to the same descriptor even when the date
// changes meanwhile.
RunLog RunLog::Open(const std::string& programDirectory, double now) {
  std::string path = JoinPath(programDirectory, LogFileName(now));
  Fd fd = OpenProgramFile(path, O_WRONLY | O_APPEND, WhenMissing::Create);
  return RunLog(std::move(path), std::move(fd));
}

template <typename Record>
void RunLog::WriteEntry(std::uint8_t kind, const Record& record) {
  buffer_.Clear();
  buffer_.Byte(kind);
  Encode(buffer_, record);
  Append(buffer_.bytes());
}

void RunLog::Append(const std::string& bytes) {
  // Another run of the same day may append too: under the lock the length
  // before this entry is still the end when a failed write is cut back.
  if (fs().Flock(fd_.get(), LOCK_EX) < 0) ThrowPlatformError(errno);
  struct stat st {};
  try {
    // Kept out of the inner try: st_size is still 0 when this fails, and a cut back to it would
    // empty the log.
    if (fs().Fstat(fd_.get(), &st) < 0) ThrowPlatformError(errno);
    try {
      WriteAll(fd_.get(), bytes);
    } catch (...) {
      // Ftruncate can overwrite errno, so the write's own value is put back. With 500 bytes before
      // the entry and 20 of it written, the cut goes from 520 to 500.
      const int saved = errno;
      fs().Ftruncate(fd_.get(), st.st_size);
      errno = saved;
      throw;
    }
  } catch (...) {
    fs().Flock(fd_.get(), LOCK_UN);
    throw;
  }
  fs().Flock(fd_.get(), LOCK_UN);
}

void RunLog::WriteStart() { Append(std::string(1, static_cast<char>(kLogStart))); }
void RunLog::Write(const RunRecord& record) { WriteEntry(kLogRun, record); }
void RunLog::Write(const FolderRecord& record) { WriteEntry(kLogFolder, record); }
void RunLog::Write(const FileRecord& record) { WriteEntry(kLogFile, record); }
void RunLog::Write(const SubfolderRecord& record) { WriteEntry(kLogSubfolder, record); }
void RunLog::Close() { fd_.Close(); }

}  // namespace quill
