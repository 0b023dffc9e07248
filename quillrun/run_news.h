#pragma once
// What a finished run did, read back from its log, and the words a desktop
// notification gives it. No window, no bus: the sending is run_notification.
#include <optional>
#include <string>

#include "engine/log_records.h"
#include "engine/log_summary.h"
#include "platform/message.h"

namespace quill {

struct RunNews {
  LogTally tally;
  std::string day;      // "2026-12-20": the day of the run's log
  std::string logPath;  // that log
};

// The run closed by `run` in the log of its day under programDirectory (the
// last run of that log with the same start time). nullopt when the log or
// the run cannot be read.
std::optional<RunNews> ReadRunNews(const std::string& programDirectory, const RunRecord& run);

// Worth a word: the run deleted, trashed or failed something.
bool WorthNotifying(const LogTally& tally);

// The notification's words: its summary, its body (one line per fact) and
// the label of its action that opens the history view.
Message NotificationSummary();
Message NotificationBody(const LogTally& tally);
Message NotificationAction();

}  // namespace quill
