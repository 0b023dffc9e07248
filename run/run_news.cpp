/*
 * Turns a run's tally into the text of its notification, with a separate test of whether the
 * counts merit one.
 */
#include "run/run_news.h"

#include <cstdio>

#include "platform/ole_date.h"

namespace quill {

std::string LogDay(double oleDate) {
  const LocalDateTime local = LocalFromOleDate(oleDate);
  char day[16];
  // Zero padding keeps the width fixed, so 7 March 2024 gives "2024-03-07".
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.year, local.month, local.day);
  return day;
}

bool WorthNotifying(const LogTally& tally) {
  // A run that only protected files yields false.
  return tally.filesDeleted > 0 || tally.filesTrashed > 0 || tally.errors > 0;
}

Message NotificationSummary() { return Message(MessageId::RunEnded); }
Message NotificationAction() { return Message(MessageId::ShowHistory); }
Message NotificationRestoreAction() { return Message(MessageId::RestoreAction); }

Message NotificationBody(const LogTally& t) {
  // A notification breaks lines at LF.
  const Message line = Message::Data("\n");
  // Only what was deleted is freed: what went to the trash still takes its room.
  Message body(MessageId::FilesFreed, t.filesDeleted, ShownBytes(t.bytesFreed));
  if (t.filesTrashed > 0) body += line + Message(MessageId::FilesTrashed, t.filesTrashed, ShownBytes(t.bytesTrashed));
  // Added even at zero, unlike the trash and error lines.
  body += line + Message(MessageId::FilesProtected, t.filesProtected);
  // At most one error line appears: 2 folders with 5 errors shows the 2, and the 5 is left out.
  if (t.foldersWithErrors > 0) body += line + Message(MessageId::FoldersWithErrors, t.foldersWithErrors);
  else if (t.errors > 0) body += line + Message(MessageId::ErrorCount, t.errors);
  return body;
}

}  // namespace quill
