#include "quillrun/run_log.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/program_directory.h"
#include "platform/program_file.h"

namespace quill {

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
  WriteAll(fd_.get(), buffer_.bytes());
}

void RunLog::WriteStart() { WriteAll(fd_.get(), std::string(1, static_cast<char>(kLogStart))); }
void RunLog::Write(const RunRecord& record) { WriteEntry(kLogRun, record); }
void RunLog::Write(const FolderRecord& record) { WriteEntry(kLogFolder, record); }
void RunLog::Write(const FileRecord& record) { WriteEntry(kLogFile, record); }
void RunLog::Write(const SubfolderRecord& record) { WriteEntry(kLogSubfolder, record); }
void RunLog::Close() { fd_.Close(); }

}  // namespace quill
