#pragma once
// What a finished run did, as the records it logged add up, and the words a
// desktop notification gives it. No window, no bus: the sending is
// run_notification.
#include <string>

#include "engine/log_records.h"
#include "engine/log_summary.h"
#include "platform/message.h"

namespace quill {

struct RunNews {
  LogTally tally;
  std::string day;      // "2026-12-20": the day of the run's log
  std::string logPath;  // that log
  std::size_t run = 0;  // the run's number in that log when it moved files to the trash; 0 otherwise
};

// The day of the log opened at oleDate, "2026-12-20": where the history
// view finds the run.
std::string LogDay(double oleDate);

// Worth a word: the run deleted, trashed or failed something.
bool WorthNotifying(const LogTally& tally);

// The notification's words: its summary, its body (one line per fact), the
// label of its action that opens the history view, and of the one that
// offers to put back what the run moved to the trash.
Message NotificationSummary();
Message NotificationBody(const LogTally& tally);
Message NotificationAction();
Message NotificationRestoreAction();

}  // namespace quill
