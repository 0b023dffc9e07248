#pragma once
// The log of the day, opened once per run for appending. Each entry (kind
// byte and body) goes out in one write call: fewer system calls per file. A
// write that fails or falls short is cut back, so the log holds whole
// entries only and the next run of the day appends behind readable ones.
#include <string>

#include "engine/log_records.h"
#include "platform/file_system.h"
#include "run/log_sink.h"

namespace quill {

class RunLog : public LogSink {
 public:
  // Opens program directory + "/" + LogFileName(now) for appending as a file
  // of the program directory (created when missing, never through a link or
  // blocking), and locks it against other runs of the day until Close: a second
  // run waits here for the first, as LockFile bounds it. Raises the platform
  // error, NotRegularFile or the lock error.
  static RunLog Open(const std::string& programDirectory, double now);

  const std::string& path() const { return path_; }

  // Each raises the platform error of a failed write.
  void WriteStart();
  void Write(const RunRecord& record) override;
  void Write(const FolderRecord& record) override;
  void Write(const FileRecord& record) override;
  void Write(const SubfolderRecord& record) override;
  void Close();

 private:
  RunLog(std::string path, Fd fd, off_t end) : path_(std::move(path)), fd_(std::move(fd)), end_(end) {}
  template <typename Record>
  void WriteEntry(std::uint8_t kind, const Record& record);
  void Append(const std::string& bytes);

  std::string path_;
  Fd fd_;
  off_t end_;  // the log's length after the last whole entry
  PackedWriter buffer_;  // reused so that a long run does not allocate per entry
};

}  // namespace quill
