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
        news.tally = TallyRun(*it);
        return news;
      }
    }
  }
  return std::nullopt;
}

bool WorthNotifying(const LogTally& tally) { return tally.filesDeleted > 0 || tally.errors > 0; }

std::string NotificationBody(const LogTally& t) {
  std::string body = "解放したファイル: " + std::to_string(t.filesDeleted) + " 件（" + ShownBytes(t.bytesFreed) + "）";
  if (t.filesTrashed > 0) body += "\nうちごみ箱に移動: " + std::to_string(t.filesTrashed) + " 件";
  body += "\n保護されたファイル: " + std::to_string(t.filesProtected) + " 件";
  if (t.foldersWithErrors > 0) body += "\nエラーのあったフォルダ: " + std::to_string(t.foldersWithErrors) + " 件";
  else if (t.errors > 0) body += "\nエラー: " + std::to_string(t.errors) + " 件";
  return body;
}

}  // namespace quill
