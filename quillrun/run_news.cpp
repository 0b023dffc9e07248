#include "quillrun/run_news.h"

#include <cstdio>

#include "engine/log_reader.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"

namespace quill {

std::optional<RunNews> ReadRunNews(const std::string& programDirectory, const RunRecord& run) {
  // The log is opened just after the start time is taken: on the same day,
  // or on the next one when midnight fell between the two.
  for (const double opened : {run.startTime, run.startTime + 1}) {
    RunNews news;
    news.logPath = JoinPath(programDirectory, LogFileName(opened));
    const LocalDateTime local = LocalFromOleDate(opened);
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.year, local.month, local.day);
    news.day = day;
    ParsedLog log;
    try {
      log = ReadLogFile(news.logPath);
    } catch (const QuillError&) {
      continue;
    }
    const std::vector<LoggedRun> runs = GroupRuns(log.entries);
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      // The closing record carries the start time exactly.
      if (it->closing && it->closing->startTime == run.startTime) {
        LogTallier tallier;
        RunGrouper grouper(tallier);
        if (it->started) grouper.Start(it->offset);
        for (const LoggedFolder& folder : it->folders) {
          for (const LogEntry& item : folder.items) grouper.Add(item);
          if (folder.record) grouper.Add(*folder.record, folder.recordOffset);
        }
        grouper.Add(*it->closing, it->closingOffset);
        news.tally = tallier.tally();
        return news;
      }
    }
  }
  return std::nullopt;
}

bool WorthNotifying(const LogTally& tally) {
  return tally.filesDeleted > 0 || tally.filesTrashed > 0 || tally.errors > 0;
}

Message NotificationSummary() { return Message(MessageId::RunEnded); }
Message NotificationAction() { return Message(MessageId::ShowHistory); }

Message NotificationBody(const LogTally& t) {
  // A notification breaks lines at LF.
  const Message line = Message::Data("\n");
  // Only what was deleted is freed: what went to the trash still takes its room.
  Message body(MessageId::FilesFreed, t.filesDeleted, ShownBytes(t.bytesFreed));
  if (t.filesTrashed > 0) body += line + Message(MessageId::FilesTrashed, t.filesTrashed, ShownBytes(t.bytesTrashed));
  body += line + Message(MessageId::FilesProtected, t.filesProtected);
  if (t.foldersWithErrors > 0) body += line + Message(MessageId::FoldersWithErrors, t.foldersWithErrors);
  else if (t.errors > 0) body += line + Message(MessageId::ErrorCount, t.errors);
  return body;
}

}  // namespace quill
