#include "run/run_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>

#include "engine/log_reader.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/safe_tree.h"
#include "platform/trash_restore.h"
#include "run/run_log.h"

namespace quill {

namespace {

// One run of the log, as far as a restore cares.
struct LoggedTrash {
  std::optional<double> started;  // from its closing record
  bool restore = false;
  std::vector<FileRecord> trashed;   // moved to the trash by it
  std::vector<std::string> putBack;  // paths a restore put back
};

// What is kept of the files' records.
enum class Files { Kept, Skipped };

class Collect : public RunGroups {
 public:
  explicit Collect(Files files) : files_(files) {}
  std::vector<LoggedTrash> runs;
  void RunBegins(std::size_t, bool) override { runs.emplace_back(); }
  void File(const FileRecord& r, std::size_t) override {
    if (files_ == Files::Skipped) return;
    if (WentToTrash(r)) runs.back().trashed.push_back(r);
    if (CameBack(r)) runs.back().putBack.push_back(JoinPath(r.directory, r.fileName));
  }
  void RunEnds(const RunRecord* r, std::size_t) override {
    if (!r) return;
    runs.back().started = r->startTime;
    runs.back().restore = IsRestore(*r);
  }

 private:
  Files files_;
};

std::vector<LoggedTrash> ReadRuns(const std::string& logPath, Files files = Files::Kept) {
  Collect collect(files);
  RunGrouper grouper(collect);
  // A damaged log is restored up to its damage: what it holds before is sound.
  LogFile::Open(logPath, LogLinks::Refused).ForEach([&](const LogEntry& entry) {
    grouper.Add(entry);
    return true;
  });
  grouper.Finish();
  return std::move(collect.runs);
}

// The span of time in which a run's files went to the trash: from its start
// to the next run's (the restore's own moment for the last). A run without
// its closing record starts where the one before it did, or at midnight.
struct Window {
  std::time_t from = 0, to = 0;
  bool Holds(std::time_t t) const { return t >= from && t <= to; }
};

Window WindowOf(const std::vector<LoggedTrash>& runs, std::size_t index, double dayOle, double now) {
  const LocalDateTime day = LocalFromOleDate(dayOle);
  double from = OleDateFromLocal(LocalDateTime{day.year, day.month, day.day, 0, 0, 0});
  for (std::size_t i = index + 1; i-- > 0;) {
    if (runs[i].started) {
      from = *runs[i].started;
      break;
    }
  }
  double to = now;
  for (std::size_t i = index + 1; i < runs.size(); ++i) {
    if (runs[i].started) {
      to = *runs[i].started;
      break;
    }
  }
  // A .trashinfo keeps whole seconds; a start may lie within its second.
  return Window{TimeFromOleDate(from) - 1, TimeFromOleDate(to) + 1};
}

// The files of the record were moved by the run: the entry's file has the size and time the run logged.
bool SameFile(const struct stat& st, const FileRecord& record) {
  return !S_ISDIR(st.st_mode) && ClampToInt32(st.st_size) == record.size &&
         OleDateFromTime(st.st_mtime) == record.modified;
}

class Restorer {
 public:
  Restorer(Trash& trash, bool dryRun) : trash_(trash), dryRun_(dryRun) {}

  void Restore(RestoreItem& item, const Window& window) {
    const FileRecord& r = item.record;
    SafeTree& tree = TreeOf(r.folder);
    if (!tree.opened()) {
      item.reason = !tree.refusal().empty()           ? tree.refusal()
                    : tree.openError() == ENOENT ||
                          tree.openError() == ENOTDIR ? Message(MessageId::RestoreParentMissing, r.folder)
                                                      : Message::Data(ErrorText(tree.openError()));
      return;
    }
    const TreeResult reached = tree.AtParent(item.Path(), [&](int parentFd, const std::string& parent,
                                                              const std::string& name) {
      AtParent(item, window, parentFd, parent, name);
    });
    const std::string folder = r.directory.empty() ? "/" : r.directory;
    switch (reached.outcome) {
      case TreeOutcome::Done: break;
      case TreeOutcome::Missing: item.reason = Message(MessageId::RestoreParentMissing, folder); break;
      case TreeOutcome::OutsideTree: item.reason = Message(MessageId::RestoreParentLink, folder); break;
      case TreeOutcome::OtherMount: item.reason = Message(MessageId::RestoreParentMount, folder); break;
      case TreeOutcome::Failed: item.reason = Message::Data(ErrorText(reached.error)); break;
    }
  }

 private:
  void AtParent(RestoreItem& item, const Window& window, int parentFd, const std::string& parent,
                const std::string& name) {
    const Trash::Place* place = trash_.PlaceOf(parentFd, parent);
    if (!place) {
      item.reason = Message::Data(ErrorText(errno));
      return;
    }
    // Only a trash of the user's own, checked as a move into it is.
    if (!place->problem.empty()) {
      item.reason = Message(MessageId::RestoreTrashRefused, place->problem);
      return;
    }
    const TrashEntry* entry = nullptr;
    if (!(item.reason = Find(*place, JoinPath(parent, name), item.record, window, entry)).empty()) return;
    if (dryRun_) {
      struct stat st {};
      if (fs().FstatAt(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        item.reason = Message(MessageId::RestorePlaceTaken);
      } else if (fs().AccessAt(parentFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        item.reason = Message::Data(ErrorText(errno));
      } else {
        item.restored = true;
      }
    } else {
      const PutBackOutcome back = PutBack(*place, *entry, parentFd, name);
      item.restored = back.restored;
      item.reason = back.reason;
    }
    if (item.restored) claimed_.insert({place, entry->name});
  }

  // The run's entry for the file: the one of its path and time whose file is
  // still the one the run logged. Empty when found, else why not.
  Message Find(const Trash::Place& place, const std::string& original, const FileRecord& record,
               const Window& window, const TrashEntry*& found) {
    auto& index = indexes_[&place];
    if (!index) index = std::make_unique<TrashIndex>(place);
    bool present = false;
    int matching = 0;
    for (const TrashEntry* entry : index->From(original)) {
      if (!window.Holds(entry->deletedAt) || claimed_.contains({&place, entry->name})) continue;
      struct stat st {};
      if (!StatTrashed(place, *entry, st)) continue;
      present = true;
      if (!SameFile(st, record)) continue;
      ++matching;
      found = entry;
    }
    if (matching == 1) return Message();
    if (matching > 1) return Message(MessageId::RestoreTrashedTwice);
    return Message(present ? MessageId::RestoreEntryChanged : MessageId::RestoreNotInTrash);
  }

  SafeTree& TreeOf(const std::string& folder) {
    auto found = trees_.find(folder);
    if (found == trees_.end()) found = trees_.emplace(folder, SafeTree(folder)).first;
    return found->second;
  }

  Trash& trash_;
  bool dryRun_;
  std::map<std::string, SafeTree> trees_;  // each configured folder opened once
  std::map<const Trash::Place*, std::unique_ptr<TrashIndex>> indexes_;
  std::set<std::pair<const Trash::Place*, std::string>> claimed_;  // entries taken back already
};

FileRecord RecordOf(const RestoreItem& item) {
  FileRecord record = item.record;
  record.status = item.restored ? kStatusDone : kStatusNotDone;
  record.message = item.restored ? std::string(StoredText(MessageId::FileRestored))
                                 : JapaneseText(MessageId::RestoreKept, item.reason);
  FitForLog(record);
  return record;
}

}  // namespace

std::string RestoreItem::Path() const { return JoinPath(record.directory, record.fileName); }

std::size_t RestoreReport::Restored() const {
  std::size_t n = 0;
  for (const RestoreItem& item : items) n += item.restored ? 1 : 0;
  return n;
}

std::int64_t RestoreReport::RestoredBytes() const {
  std::int64_t n = 0;
  for (const RestoreItem& item : items) n += item.restored ? item.record.size : 0;
  return n;
}

RestoreReport RestoreFromLog(const std::string& programDirectory, double dayOle, const RestoreChoice& choice,
                             Trash& trash) {
  const std::string path = JoinPath(programDirectory, LogFileName(dayOle));
  // Locked as a run locks it, before it is read: a run still writing it finishes first.
  std::optional<RunLog> log;
  if (!choice.dryRun) {
    LogFile::Open(path, LogLinks::Refused);  // a day without a log gets none made
    log.emplace(RunLog::Open(programDirectory, dayOle));
  }
  const std::vector<LoggedTrash> runs = ReadRuns(path);
  RestoreReport report;
  report.runs = runs.size();
  if (choice.run && (*choice.run < 1 || *choice.run > runs.size())) {
    report.refusal = RestoreRefusal::NoSuchRun;
    return report;
  }
  if (choice.run && runs[*choice.run - 1].restore) {
    report.refusal = RestoreRefusal::RunIsRestore;
    return report;
  }

  // By folder, in the order the log first names each, so that each folder's records close with its own.
  const double now = NowOleDate();
  std::vector<std::string> folders;
  std::vector<std::pair<RestoreItem, Window>> chosen;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].restore || (choice.run && *choice.run != i + 1)) continue;
    const Window window = WindowOf(runs, i, dayOle, now);
    for (const FileRecord& record : runs[i].trashed) {
      if (choice.folder && WithoutTrailingSlashes(record.folder) != WithoutTrailingSlashes(*choice.folder)) continue;
      if (std::find(folders.begin(), folders.end(), record.folder) == folders.end()) folders.push_back(record.folder);
      chosen.push_back({RestoreItem{record, i + 1, false, Message()}, window});
    }
  }
  if (chosen.empty()) return report;

  Restorer restorer(trash, choice.dryRun);
  RunRecord closing;
  closing.startTime = now;
  if (log) log->WriteStart();
  for (const std::string& folder : folders) {
    FolderRecord record;
    record.folder = folder;
    for (auto& [item, window] : chosen) {
      if (item.record.folder != folder) continue;
      restorer.Restore(item, window);
      AddClamped(record.filesExamined, 1);
      AddClamped(closing.filesExamined, 1);
      AddClamped(closing.bytesExamined, item.record.size);
      // No file comes back without its record.
      if (log) log->Write(RecordOf(item));
      report.items.push_back(item);
    }
    record.status = kStatusDone;
    record.message = StoredText(MessageId::RestoreFolderDone);
    if (log) log->Write(record);
  }
  closing.status = kStatusDone;
  closing.message = StoredText(MessageId::RestoreRunDone);
  if (log) {
    log->Write(closing);
    log->Close();
  }
  return report;
}

std::vector<TrashedRun> TrashedRuns(const std::string& programDirectory, double dayOle) {
  const std::vector<LoggedTrash> runs = ReadRuns(JoinPath(programDirectory, LogFileName(dayOle)));
  std::vector<std::multiset<std::string>> left(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (const FileRecord& r : runs[i].trashed) left[i].insert(JoinPath(r.directory, r.fileName));
    // What a restore put back no longer counts for the latest run before it that trashed it.
    for (const std::string& back : runs[i].putBack) {
      for (std::size_t j = i; j-- > 0;) {
        if (auto found = left[j].find(back); found != left[j].end()) {
          left[j].erase(found);
          break;
        }
      }
    }
  }
  std::vector<TrashedRun> out;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (!runs[i].trashed.empty())
      out.push_back(TrashedRun{i + 1, runs[i].started.value_or(0), static_cast<std::int64_t>(left[i].size())});
  return out;
}

std::size_t RunStartedAt(const std::string& logPath, double started) {
  try {
    // Read after every run that trashed something: only the runs' closing records are kept.
    const std::vector<LoggedTrash> runs = ReadRuns(logPath, Files::Skipped);
    for (std::size_t i = runs.size(); i-- > 0;)
      if (runs[i].started == started && !runs[i].restore) return i + 1;
  } catch (const QuillError&) {
  }
  return 0;
}

}  // namespace quill
