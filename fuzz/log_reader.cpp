// The daily log's reader and the log tool's two printed forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/log_reader.h"
#include "platform/errors.h"
#include "run/log_view.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ParsedLog log = ParseLog(bytes);
  // Entries are complete and in order; damage, when any, lies after the last.
  std::size_t last = 0;
  for (const LogEntry& entry : log.entries) {
    if (entry.offset >= size || entry.offset < last) std::abort();
    last = entry.offset;
  }
  if (log.damage && (log.damage->offset >= size || (!log.entries.empty() && log.damage->offset <= last)))
    std::abort();
  GroupRuns(log.entries);
  logview::FormatText("fuzz.QS", log);
  logview::FormatTsv(log);
  return 0;
}
