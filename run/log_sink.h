#pragma once
// Where the run's records go: the log of the day, or, in a dry run, a list
// that is printed and never written.
#include "engine/log_records.h"

namespace quill {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Each raises the error of a failed write.
  virtual void Write(const RunRecord& record) = 0;
  virtual void Write(const FolderRecord& record) = 0;
  virtual void Write(const FileRecord& record) = 0;
  virtual void Write(const SubfolderRecord& record) = 0;
};

}  // namespace quill
