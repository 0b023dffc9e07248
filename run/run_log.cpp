#include "run/run_log.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/path_rules.h"
#include "platform/program_file.h"

namespace quill {

RunLog RunLog::Open(const std::string& programDirectory, double now) {
  std::string path = JoinPath(programDirectory, LogFileName(now));
  Fd fd = OpenProgramFile(path, O_WRONLY | O_APPEND, WhenMissing::Create);
  // One run at a time appends to a day's log: held until the log is closed, the
  // lock keeps the end known, so a failed write is cut back without a stat per entry.
  LockFile(fd.get(), path, LockKind::Exclusive);
  struct stat st {};
  if (fs().Fstat(fd.get(), &st) < 0) ThrowPlatformError(errno);
  return RunLog(std::move(path), std::move(fd), st.st_size);
}

template <typename Record>
void RunLog::WriteEntry(std::uint8_t kind, const Record& record) {
  buffer_.Clear();
  buffer_.Byte(kind);
  Encode(buffer_, record);
  Append(buffer_.bytes());
}

void RunLog::Append(const std::string& bytes) {
  try {
    WriteAll(fd_.get(), bytes);
  } catch (...) {
    const int saved = errno;
    fs().Ftruncate(fd_.get(), end_);
    errno = saved;
    throw;
  }
  end_ += static_cast<off_t>(bytes.size());
}

void RunLog::WriteStart() { Append(std::string(1, static_cast<char>(kLogStart))); }
void RunLog::Write(const RunRecord& record) { WriteEntry(kLogRun, record); }
void RunLog::Write(const FolderRecord& record) { WriteEntry(kLogFolder, record); }
void RunLog::Write(const FileRecord& record) { WriteEntry(kLogFile, record); }
void RunLog::Write(const SubfolderRecord& record) { WriteEntry(kLogSubfolder, record); }
void RunLog::Close() { fd_.Close(); }

}  // namespace quill
