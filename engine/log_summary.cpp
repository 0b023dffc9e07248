#include "engine/log_summary.h"

#include <algorithm>
#include <cstdio>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"

namespace quill {

namespace {

// "2026／12／20.QS": four digits, the full-width solidus, two, it again, two.
constexpr char kSolidus[] = "／";
constexpr std::size_t kSolidusSize = sizeof kSolidus - 1;

bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool ParseLogName(const std::string& name, DaySummary& day) {
  const std::size_t month = 4 + kSolidusSize, dayAt = month + 2 + kSolidusSize;
  return name.size() == dayAt + 2 + 3 && name.compare(4, kSolidusSize, kSolidus) == 0 &&
         name.compare(month + 2, kSolidusSize, kSolidus) == 0 && name.compare(dayAt + 2, 3, ".QS") == 0 &&
         Digits(name, 0, 4, day.year) && Digits(name, month, 2, day.month) && Digits(name, dayAt, 2, day.day) &&
         day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= 31;
}

std::int64_t DayNumberOf(const DaySummary& d) {
  return OleDayNumber(OleDateFromLocal(LocalDateTime{d.year, d.month, d.day, 12, 0, 0}));
}

struct FolderCounts {
  LogTally tally;
  bool failed = false;
};

void CountItem(const LogRecord& record, LogTally& tally, bool& failed) {
  if (const auto* file = std::get_if<FileRecord>(&record)) {
    ++tally.filesExamined;
    if (file->status == kStatusDone) {
      ++tally.filesDeleted;
      tally.bytesFreed += file->size;
      if (WentToTrash(*file)) ++tally.filesTrashed;
    } else if (file->status == kStatusProtected) {
      ++tally.filesProtected;
    } else {
      ++tally.errors;
      failed = true;
    }
  } else if (const auto* sub = std::get_if<SubfolderRecord>(&record)) {
    if (sub->status == kStatusError) {
      ++tally.errors;
      failed = true;
    }
  }
}

std::string FolderName(const LoggedFolder& folder) {
  if (folder.record) return folder.record->folder;
  for (const LogEntry& item : folder.items) {
    if (const auto* f = std::get_if<FileRecord>(&item.record)) return f->folder;
    if (const auto* s = std::get_if<SubfolderRecord>(&item.record)) return s->folder;
  }
  return "";
}

}  // namespace

void LogTally::Add(const LogTally& o) {
  runs += o.runs;
  filesExamined += o.filesExamined;
  filesDeleted += o.filesDeleted;
  filesTrashed += o.filesTrashed;
  bytesFreed += o.bytesFreed;
  filesProtected += o.filesProtected;
  errors += o.errors;
  foldersWithErrors += o.foldersWithErrors;
}

Message ShownBytes(std::int64_t bytes) {
  if (bytes < 1024) return Message(MessageId::SizeInBytes, bytes);
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return Message::Data(text);
}

LogTally TallyRun(const LoggedRun& run, std::vector<FolderSummary>* perFolder) {
  LogTally total;
  total.runs = 1;
  for (const LoggedFolder& folder : run.folders) {
    LogTally here;
    here.runs = 1;
    bool failed = false;
    for (const LogEntry& item : folder.items) CountItem(item.record, here, failed);
    if (folder.record && folder.record->status == kStatusError) {
      ++here.errors;
      failed = true;
    }
    if (failed) here.foldersWithErrors = 1;
    if (perFolder) {
      const std::string name = FolderName(folder);
      auto at = std::find_if(perFolder->begin(), perFolder->end(),
                             [&](const FolderSummary& f) { return f.folder == name; });
      if (at == perFolder->end()) at = perFolder->insert(perFolder->end(), FolderSummary{name, {}});
      at->tally.Add(here);
    }
    here.runs = 0;
    total.Add(here);
  }
  if (run.closing && run.closing->status == kStatusError) ++total.errors;
  return total;
}

LogSummary SummarizeLogs(const std::string& programDirectory, std::optional<int> lastDays, double now) {
  LogSummary summary;
  const std::int64_t today = OleDayNumber(now);
  std::vector<FolderSummary> folders;
  for (const std::string& name : ListMatching(JoinPath(programDirectory, "????／??／??.QS"), {})) {
    DaySummary day;
    if (!ParseLogName(name, day)) continue;  // "?" matched something other than digits
    if (lastDays) {
      const std::int64_t number = DayNumberOf(day);
      if (number > today || number <= today - *lastDays) continue;
    }
    day.path = JoinPath(programDirectory, name);
    ParsedLog log;
    try {
      log = ReadLogFile(day.path);
    } catch (const QuillError& e) {
      summary.unread.push_back(UnreadLog{day.path, e.message()});
      continue;
    }
    // Every run begins with its start marker, so a log begins with one too.
    if (log.damage && log.damage->offset == 0) {
      summary.unread.push_back(UnreadLog{day.path, Message::Data("not a log of this format: " + log.damage->description)});
      continue;
    }
    if (!log.entries.empty() && !std::holds_alternative<LogStart>(log.entries.front().record)) {
      summary.unread.push_back(
          UnreadLog{day.path, Message::Data("not a log of this format: it does not begin with the start of a run")});
      continue;
    }
    day.damage = log.damage;
    for (const LoggedRun& run : GroupRuns(log.entries)) day.tally.Add(TallyRun(run, &folders));
    summary.total.Add(day.tally);
    summary.days.push_back(std::move(day));
  }
  std::sort(summary.days.begin(), summary.days.end(),
            [](const DaySummary& a, const DaySummary& b) { return DayNumberOf(a) < DayNumberOf(b); });
  std::sort(folders.begin(), folders.end(),
            [](const FolderSummary& a, const FolderSummary& b) { return a.folder < b.folder; });
  summary.folders = std::move(folders);
  return summary;
}

}  // namespace quill
