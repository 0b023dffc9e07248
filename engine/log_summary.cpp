/*
 * Adds up the daily logs of a directory per day, per folder and overall. SummarizeLogs picks files
 * by name and date and passes their entries to a RunGrouper, which reports runs and folders to a
 * LogTallier. Counts climb in one direction: File and Subfolder fill folder_, FolderEnds adds it
 * to run_, and RunEnds adds run_ to total_. A log's counts join the summary after the whole log
 * was accepted; a refused log goes to the unread list with a reason.
 */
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

// Offsets are in bytes, and the solidus takes 3 in UTF-8: month at 7, day at 12, 17 bytes in all.
// The size is tested first because compare throws when its start lies past the end.
bool ParseLogName(const std::string& name, DaySummary& day) {
  const std::size_t month = 4 + kSolidusSize, dayAt = month + 2 + kSolidusSize;
  return name.size() == dayAt + 2 + 3 && name.compare(4, kSolidusSize, kSolidus) == 0 &&
         name.compare(month + 2, kSolidusSize, kSolidus) == 0 && name.compare(dayAt + 2, 3, ".QS") == 0 &&
         Digits(name, 0, 4, day.year) && Digits(name, month, 2, day.month) && Digits(name, dayAt, 2, day.day) &&
         day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= 31;
}

std::int64_t DayNumberOf(const DaySummary& d) {
  // Noon is half a day from either midnight, so a small shift in the conversion cannot move the
  // result to a neighbouring day.
  return OleDayNumber(OleDateFromLocal(LocalDateTime{d.year, d.month, d.day, 12, 0, 0}));
}

}  // namespace

// A counter added to LogTally has to be added here too, or it is lost on the way from folder to
// run to total.
void LogTally::Add(const LogTally& o) {
  runs += o.runs;
  filesExamined += o.filesExamined;
  filesDeleted += o.filesDeleted;
  filesTrashed += o.filesTrashed;
  bytesFreed += o.bytesFreed;
  bytesTrashed += o.bytesTrashed;
  filesRestored += o.filesRestored;
  bytesRestored += o.bytesRestored;
  filesProtected += o.filesProtected;
  errors += o.errors;
  foldersWithErrors += o.foldersWithErrors;
}

Message ShownBytes(std::int64_t bytes) {
  if (bytes < 1024) return Message(MessageId::SizeInBytes, bytes);
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // 1,572,864 bytes become 1536 KB, then 1.5 MB, shown with one decimal because the value is below
  // 10. The unit stops at TB, however large the number gets.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return Message::Data(text);
}

void LogTallier::RunBegins(std::size_t, bool) {
  run_ = LogTally{};
  run_.runs = 1;
}

void LogTallier::FolderBegins(std::size_t) {
  folder_ = LogTally{};
  folder_.runs = 1;
  folderFailed_ = named_ = false;
  folderName_.clear();
}

// An unfinished folder is named by its first entry; its record names it otherwise.
void LogTallier::Name(const std::string& folder) {
  if (named_) return;
  folderName_ = folder;
  named_ = true;
}

void LogTallier::File(const FileRecord& file, std::size_t) {
  Name(file.folder);
  // A restore examines nothing: what it put back is no longer in the trash,
  // what it left there still is.
  if (CameBack(file)) {
    // A restore's own tally drops below zero here and evens out in total_: a run that trashed 3
    // files and a restore of 2 leave 1 trashed and 2 restored. CameBack is tested before the plain
    // status because a restored file is also marked done and would count as deleted.
    --folder_.filesTrashed;
    folder_.bytesTrashed -= file.size;
    ++folder_.filesRestored;
    folder_.bytesRestored += file.size;
    return;
  }
  // Its status is not done, which would otherwise land in the error branch below.
  if (LeftInTrash(file)) return;
  ++folder_.filesExamined;
  if (file.status == kStatusDone && WentToTrash(file)) {
    ++folder_.filesTrashed;
    folder_.bytesTrashed += file.size;
  } else if (file.status == kStatusDone) {
    ++folder_.filesDeleted;
    folder_.bytesFreed += file.size;
  } else if (file.status == kStatusProtected) {
    ++folder_.filesProtected;
  } else {
    ++folder_.errors;
    folderFailed_ = true;
  }
}

void LogTallier::Subfolder(const SubfolderRecord& sub, std::size_t) {
  Name(sub.folder);
  if (sub.status == kStatusError) {
    ++folder_.errors;
    folderFailed_ = true;
  }
}

void LogTallier::FolderEnds(const FolderRecord* record, std::size_t) {
  if (record) {
    folderName_ = record->folder;
    if (IsRestore(*record)) folder_.runs = 0;  // a restore is no run of the folder
    if (record->status == kStatusError) {
      ++folder_.errors;
      folderFailed_ = true;
    }
  }
  // Set, not added to: three errors in one folder still make one folder with errors.
  if (folderFailed_) folder_.foldersWithErrors = 1;
  if (perFolder_) (*perFolder_)[folderName_].Add(folder_);
  // RunBegins has already counted the run; without this reset a run over three folders would count
  // as four.
  folder_.runs = 0;
  run_.Add(folder_);
}

void LogTallier::RunEnds(const RunRecord* record, std::size_t) {
  if (record && IsRestore(*record)) run_.runs = 0;
  if (record && record->status == kStatusError) ++run_.errors;
  total_.Add(run_);
}

LogSummary SummarizeLogs(const std::string& programDirectory, std::optional<int> lastDays, double now) {
  LogSummary summary;
  const std::int64_t today = OleDayNumber(now);
  std::map<std::string, LogTally> folders;
  // Folders too: anything under a log's name is named, with why it was not read.
  for (const std::string& name : ListMatching(JoinPath(programDirectory, "????／??／??.QS"), {.directories = true})) {
    DaySummary day;
    if (!ParseLogName(name, day)) continue;  // "?" matched something other than digits
    if (lastDays) {
      const std::int64_t number = DayNumberOf(day);
      // With today at 46000 and lastDays 7, days 45994 to 46000 pass. Days after today are skipped
      // too. A skipped log is not opened, so it cannot turn up as unread.
      if (number > today || number <= today - *lastDays) continue;
    }
    day.path = JoinPath(programDirectory, name);
    // Its folders count once the whole log has been read.
    std::map<std::string, LogTally> itsFolders;
    LogTallier tallier(&itsFolders);
    RunGrouper grouper(tallier);
    bool first = true, foreign = false;
    std::optional<LogDamage> damage;
    try {
      const LogFile log = LogFile::Open(day.path, LogLinks::Refused);
      damage = log.ForEach([&](const LogEntry& entry) {
        // Every run begins with its start marker, so a log begins with one too.
        if (first && !std::holds_alternative<LogStart>(entry.record)) {
          foreign = true;
          return false;
        }
        first = false;
        grouper.Add(entry);
        return true;
      });
    } catch (const QuillError& e) {
      summary.unread.push_back(UnreadLog{day.path, e.message()});
      continue;
    }
    if (foreign) {
      summary.unread.push_back(
          UnreadLog{day.path, Message::Data("not a log of this format: it does not begin with the start of a run")});
      continue;
    }
    // Damage at the very start leaves nothing to count, so the file is listed as unread; damage
    // further in keeps the counts up to that point.
    if (damage && damage->offset == 0) {
      summary.unread.push_back(UnreadLog{day.path, Message::Data("not a log of this format: " + damage->description)});
      continue;
    }
    // total_ grows only in RunEnds, so the grouper has to finish before tally() is read.
    grouper.Finish();
    day.damage = damage;
    day.tally = tallier.tally();
    for (const auto& [folder, tally] : itsFolders) folders[folder].Add(tally);
    summary.total.Add(day.tally);
    summary.days.push_back(std::move(day));
  }
  std::sort(summary.days.begin(), summary.days.end(),
            [](const DaySummary& a, const DaySummary& b) { return DayNumberOf(a) < DayNumberOf(b); });
  // By path in byte order, as the map keeps them.
  for (auto& [folder, tally] : folders) summary.folders.push_back(FolderSummary{folder, tally});
  return summary;
}

}  // namespace quill
