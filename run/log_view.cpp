/*
 * Turns a stream of log entries into readable text or tab-separated rows. In both forms a
 * RunGrouper cuts the entries into runs and folders and calls back a RunGroups class, which builds
 * each piece and puts it into a TextSink. The text form reads the log twice: Outline first
 * collects the totals and closing records, then TextPrinter prints each head from them, matching
 * runs and folders by their position alone. The row form needs no totals ahead and prints in a
 * single pass. FormatText and FormatTsv wrap the two around a string.
 */
#include "run/log_view.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ole_date.h"
#include "platform/path_rules.h"

namespace quill::logview {

namespace {

// The OLE date range of years 100 to 9999; outside it a stored date is garbage.
constexpr double kFirstDate = -657434.0;
// Exclusive: this is the day after 9999-12-31, so every time of that last day still passes.
constexpr double kLastDate = 2958466.0;

// Runs and folders share the default case and read the same in both tenses. A status without a
// word for its kind, such as kStatusError on a file, falls through to its number instead of being
// hidden.
std::string StatusWord(std::uint8_t kind, std::uint8_t status, Tense tense = Tense::Done) {
  const bool plan = tense == Tense::Planned;
  switch (kind) {
    case kLogFile:
      if (status == kStatusDone) return plan ? "would delete" : "deleted";
      if (status == kStatusNotDone) return plan ? "would fail" : "not deleted";
      if (status == kStatusProtected) return "protected";
      break;
    case kLogSubfolder:
      if (status == kStatusDone) return plan ? "would remove" : "removed";
      if (status == kStatusNotDone) return "kept";
      if (status == kStatusError) return plan ? "would fail" : "error";
      break;
    default:
      if (status == kStatusDone) return "done";
      if (status == kStatusError) return "error";
      break;
  }
  return "status " + std::to_string(status);
}

// The flags keep this fixed order in both forms; any nonzero value counts as set. The TSV names
// have underscores in place of spaces so that scripts can match them.
std::vector<std::string> SetOptions(const FolderRecord& r, bool tsv) {
  std::vector<std::string> names;
  auto add = [&](std::int16_t flag, const char* text, const char* column) {
    if (flag != 0) names.push_back(tsv ? column : text);
  };
  add(r.subfolderFiles, "subfolder files", "subfolder_files");
  add(r.deleteSubfolders, "delete subfolders", "delete_subfolders");
  add(r.ignoreUserProtection, "ignore user protection", "ignore_user_protection");
  add(r.ignoreSystemProtection, "ignore system protection", "ignore_system_protection");
  return names;
}

// The separator depends on the output so far being non-empty, so an empty first part would get
// none after it; SetOptions never gives an empty name.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::string FilePath(const FileRecord& r) {
  return JoinPath(r.directory, r.fileName);  // an empty directory is the root folder
}

std::string Num(std::int64_t v) { return std::to_string(v); }

// Status words padded to the longest ("not deleted", "would delete"), so the paths line up.
std::string EntryStatus(std::uint8_t kind, std::uint8_t status, Tense tense) {
  // One more than the longest word of the tense, so a space always remains before the path: "would
  // delete" has 12 letters and gets 13, "not deleted" has 11 and gets 12.
  const std::size_t width = tense == Tense::Planned ? 13 : 12;
  std::string word = StatusWord(kind, status, tense);
  if (word.size() < width) word.append(width - word.size(), ' ');
  return word;
}

// A planned deletion carries no message: nothing has happened yet.
std::string Message(const std::string& message) {
  return message.empty() ? std::string() : "  " + ShowText(message, false);
}

// The counters' verbs: what a run did, or what a dry run found it would do.
const char* Deleted(Tense tense) { return tense == Tense::Planned ? "to delete " : "deleted "; }
const char* Removed(Tense tense) { return tense == Tense::Planned ? "to remove " : "removed "; }

// ---- text ----

void TextFile(std::string& out, const FileRecord& r, Tense tense) {
  // The trash and restore cases are asked before the plain status, because the records count a
  // trashed file as deleted and StatusWord would print it as such.
  const bool trashed = WentToTrash(r);
  const bool plan = tense == Tense::Planned;
  std::string status = trashed        ? (plan ? "would trash" : "trashed")
                       : CameBack(r)    ? "restored"
                       : LeftInTrash(r) ? "kept"
                                        : EntryStatus(kLogFile, r.status, tense);
  // Pads the words that did not come through EntryStatus: "trashed" grows from 7 to 12 characters.
  // The max keeps a longer word from being cut.
  status.resize(std::max<std::size_t>(status.size(), plan ? 13 : 12), ' ');
  // A dry run stores the same message for a planned move to the trash as a run does for a real
  // one, so it is dropped here. Other messages stay, since they tell why a file would fail.
  out += "    file       " + status + ShowText(FilePath(r), false) + "  " + Num(r.size) + " bytes  " +
         FormatDate(r.modified) + (trashed && plan ? std::string() : Message(r.message)) + "\n";
}

void TextSubfolder(std::string& out, const SubfolderRecord& r, Tense tense) {
  out += "    subfolder  " + EntryStatus(kLogSubfolder, r.status, tense) + ShowText(r.path, false) +
         Message(r.message) + "\n";
}

// What the text form tells before a run's or a folder's entries, which
// their log gives only after them: read in a first pass over the log.
// The records count a file moved to the trash as deleted; the text tells
// those apart, as recoverable and not freed.
struct Trashed {
  // Added up from the file records, whose sizes ProcessFolder clamps to 32 bits. The run's own
  // byte counter adds the full size, so the two can differ when very large files are trashed.
  std::int64_t files = 0, bytes = 0;
  void Add(const FileRecord& r) {
    ++files;
    bytes += r.size;
  }
};
// What a restore put back from the trash and what it left there.
struct Restored {
  Trashed back;
  std::int64_t kept = 0;
  void Add(const FileRecord& r) {
    if (CameBack(r)) back.Add(r);
    else if (LeftInTrash(r)) ++kept;
  }
};
// Without a record the folder counts as unfinished, and only then is the name used for its head.
struct FolderOutline {
  std::optional<FolderRecord> record;
  std::string name;  // of its first entry, for a folder the log leaves unfinished
  Trashed trashed;
  Restored restored;
};
struct RunOutline {
  bool started = false;
  std::optional<RunRecord> closing;
  std::vector<FolderOutline> folders;
  Trashed trashed;
  Restored restored;
};

// Ends its own line, so callers add no newline after it.
std::string RestoredText(const Restored& r) {
  return "put back from the trash " + std::to_string(r.back.files) + " (" + std::to_string(r.back.bytes) +
         " bytes), left there " + std::to_string(r.kept) + "\n";
}

// Gives nothing at all when no file was trashed, so the head has no line of zeros.
std::string TrashedLine(const char* indent, const Trashed& t) {
  return t.files == 0 ? std::string()
                      : std::string(indent) + "of these moved to the trash (recoverable, not freed): " + Num(t.files) +
                            " (" + Num(t.bytes) + " bytes)\n";
}

// Receiver of the first pass. Each callback works on the last run and its last folder, so a run
// must begin before its folders and a folder before its entries; back() on an empty vector is
// undefined. Nothing is reordered or left out, because TextPrinter finds run n at index n - 1.
class Outline : public RunGroups {
 public:
  std::vector<RunOutline> runs;
  void RunBegins(std::size_t, bool started) override {
    runs.emplace_back();
    runs.back().started = started;
  }
  void FolderBegins(std::size_t) override { runs.back().folders.emplace_back(); }
  void File(const FileRecord& r, std::size_t) override {
    Name(r.folder);
    // Must come before the return below, which leaves out files that did not go to the trash. Run
    // and folder keep separate sums, since each has its own head.
    runs.back().restored.Add(r);
    runs.back().folders.back().restored.Add(r);
    if (!WentToTrash(r)) return;
    runs.back().trashed.Add(r);
    runs.back().folders.back().trashed.Add(r);
  }
  void Subfolder(const SubfolderRecord& r, std::size_t) override { Name(r.folder); }
  void FolderEnds(const FolderRecord* record, std::size_t) override {
    // A null record means the log does not close the folder; the outline then stays without one
    // and is printed as not finished.
    if (record) runs.back().folders.back().record = *record;
  }
  void RunEnds(const RunRecord* record, std::size_t) override {
    if (record) runs.back().closing = *record;
  }

 private:
  // Entries carry their configured folder, so an unfinished folder still has a name.
  void Name(const std::string& folder) {
    FolderOutline& open = runs.back().folders.back();
    if (open.name.empty()) open.name = folder;
  }
};

void TextFolderHead(std::string& out, const FolderOutline& folder, Tense tense) {
  // Asked first because a restore has a folder record too, and the general branch would describe
  // it with deletion options and counters.
  if (folder.record && IsRestore(*folder.record)) {
    out += "  Folder " + ShowText(folder.record->folder, false) + "  restore: " + RestoredText(folder.restored);
  } else if (folder.record) {
    const FolderRecord& r = *folder.record;
    std::vector<std::string> options = SetOptions(r, false);
    out += "  Folder " + ShowText(r.folder, false) + "  [" +
           (options.empty() ? std::string("no options") : Join(options, ", ")) + "]  " +
           StatusWord(kLogFolder, r.status) + ": " + ShowText(r.message, false) + "\n";
    out += "    files examined " + Num(r.filesExamined) + ", " + Deleted(tense) + Num(r.filesDeleted) +
           "; subfolders found " + Num(r.foldersFound) + ", " + Removed(tense) + Num(r.foldersRemoved) + "\n";
    // A part of the count above, not an addition to it: with 5 files deleted and 2 of them
    // trashed, the head says "deleted 5" and this line says 2.
    out += TrashedLine("      ", folder.trashed);
  } else {
    out += "  Folder " + ShowText(folder.name, false) +
           "  not finished: the log has no record closing this folder\n";
  }
}

void TextRunHead(std::string& out, std::size_t number, const RunOutline& run, Tense tense) {
  out += "Run " + Num(static_cast<std::int64_t>(number));
  if (run.closing && IsRestore(*run.closing)) {
    const RunRecord& r = *run.closing;
    out += ", a restore at " + FormatDate(r.startTime) + "  " + StatusWord(kLogRun, r.status) + ": " +
           ShowText(r.message, false) + "\n  " + RestoredText(run.restored);
  } else if (run.closing) {
    const RunRecord& r = *run.closing;
    out += ", started " + FormatDate(r.startTime) + "  " + StatusWord(kLogRun, r.status) + ": " +
           ShowText(r.message, false) + "\n";
    out += "  files examined " + Num(r.filesExamined) + " (" + Num(r.bytesExamined) +
           " bytes), " + Deleted(tense) + Num(r.filesDeleted) + " (" + Num(r.bytesDeleted) +
           " bytes); subfolders found " + Num(r.foldersFound) + ", " + Removed(tense) +
           Num(r.foldersRemoved) + "\n";
    out += TrashedLine("    ", run.trashed);
  } else {
    out += "  not finished: no closing record (the run is still going or ended abnormally)\n";
  }
  // Independent of how the run ended: a run without a start marker can still have a closing
  // record.
  if (!run.started) out += "  (no start marker before this run)\n";
  if (run.folders.empty()) out += "  no folders\n";
}

// The second pass: each run and folder headed by its outline, then its entries.
class TextPrinter : public RunGroups {
 public:
  // Keeps only references, so the outlines and the sink must outlive the printer.
  TextPrinter(const std::vector<RunOutline>& runs, Tense tense, TextSink& out)
      : runs_(runs), tense_(tense), out_(out) {}
  void RunBegins(std::size_t, bool started) override {
    ++run_;
    // Folder numbers start again in each run, as the outline keeps a folder list per run.
    folder_ = 0;
    // A log cut shorter between the passes shows what the second one reads.
    RunOutline unknown;
    unknown.started = started;
    text_ = "\n";
    // If the first pass found 2 runs, run 3 has no outline and is headed by the empty one, which
    // reads as not finished. The start marker still comes from this pass.
    TextRunHead(text_, run_, run_ <= runs_.size() ? runs_[run_ - 1] : unknown, tense_);
    out_.Put(text_);
  }
  void FolderBegins(std::size_t) override {
    ++folder_;
    text_.clear();
    // The run is checked first, so that runs_ is not indexed past its end when only the second
    // pass sees this run.
    const bool known = run_ <= runs_.size() && folder_ <= runs_[run_ - 1].folders.size();
    TextFolderHead(text_, known ? runs_[run_ - 1].folders[folder_ - 1] : FolderOutline{}, tense_);
    out_.Put(text_);
  }
  void File(const FileRecord& r, std::size_t) override {
    text_.clear();
    TextFile(text_, r, tense_);
    out_.Put(text_);
  }
  void Subfolder(const SubfolderRecord& r, std::size_t) override {
    text_.clear();
    TextSubfolder(text_, r, tense_);
    out_.Put(text_);
  }

 private:
  const std::vector<RunOutline>& runs_;
  Tense tense_;
  TextSink& out_;
  std::size_t run_ = 0, folder_ = 0;
  std::string text_;
};

// ---- TSV ----

struct Row {
  // A field that does not apply to the row's kind stays empty and is still printed as an empty
  // column.
  std::size_t run = 0, offset = 0;
  std::string kind, folder, path, status, message, size, modified, options;
  std::string filesExamined, filesDeleted, bytesExamined, bytesDeleted, foldersFound,
      foldersRemoved, started;
};

void Emit(std::string& out, const Row& r) {
  // The order must match the header line in WriteTsv, 17 columns in both. Only folder, path and
  // message hold text from the log, so only they are escaped; the rest are numbers, dates and
  // fixed words without tabs.
  const std::string fields[] = {
      std::to_string(r.run), std::to_string(r.offset), r.kind, ShowText(r.folder, true),
      ShowText(r.path, true), r.status, ShowText(r.message, true), r.size, r.modified, r.options,
      r.filesExamined, r.filesDeleted, r.bytesExamined, r.bytesDeleted, r.foldersFound,
      r.foldersRemoved, r.started};
  bool first = true;
  for (const std::string& f : fields) {
    // Decided by position and not by whether the output is empty, so empty fields keep their tabs
    // and each row has 16 of them.
    if (!first) out += '\t';
    out += f;
    first = false;
  }
  out += '\n';
}

// Statuses are given as stored numbers, not as the words of the text form, and texts are copied
// raw because Emit escapes them.
Row EntryRow(std::size_t run, const LogEntry& e) {
  Row row;
  row.run = run;
  row.offset = e.offset;
  if (std::holds_alternative<LogStart>(e.record)) {
    row.kind = "start";
  } else if (const auto* r = std::get_if<RunRecord>(&e.record)) {
    row.kind = "run";
    row.status = Num(r->status);
    row.message = r->message;
    row.filesExamined = Num(r->filesExamined);
    row.filesDeleted = Num(r->filesDeleted);
    row.bytesExamined = Num(r->bytesExamined);
    row.bytesDeleted = Num(r->bytesDeleted);
    row.foldersFound = Num(r->foldersFound);
    row.foldersRemoved = Num(r->foldersRemoved);
    row.started = FormatDate(r->startTime);
  } else if (const auto* f = std::get_if<FolderRecord>(&e.record)) {
    row.kind = "folder";
    row.folder = f->folder;
    row.status = Num(f->status);
    row.message = f->message;
    row.options = Join(SetOptions(*f, true), ",");
    row.filesExamined = Num(f->filesExamined);
    row.filesDeleted = Num(f->filesDeleted);
    row.foldersFound = Num(f->foldersFound);
    row.foldersRemoved = Num(f->foldersRemoved);
  } else if (const auto* file = std::get_if<FileRecord>(&e.record)) {
    row.kind = "file";
    row.folder = file->folder;
    row.path = FilePath(*file);
    row.status = Num(file->status);
    row.message = file->message;
    row.size = Num(file->size);
    row.modified = FormatDate(file->modified);
  } else if (const auto* s = std::get_if<SubfolderRecord>(&e.record)) {
    row.kind = "subfolder";
    row.folder = s->folder;
    row.path = s->path;
    row.status = Num(s->status);
    row.message = s->message;
  }
  return row;
}

}  // namespace

std::string FormatDate(double oleDate) {
  // Tested before the conversion, so LocalFromOleDate never gets a NaN, an infinity or a day out
  // of range. 2958466 prints as "invalid date 2.95847e+06", while 0, stored for a file without a
  // stat, is in range and prints as a date.
  if (!std::isfinite(oleDate) || oleDate < kFirstDate || oleDate >= kLastDate) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "invalid date %g", oleDate);
    return buffer;
  }
  LocalDateTime l = LocalFromOleDate(oleDate);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day,
                l.hour, l.minute, l.second);
  return buffer;
}

std::optional<LogDamage> WriteText(const std::string& source, const LogEntries& log, TextSink& out, Tense tense) {
  out.Put(tense == Tense::Planned ? "Dry run over " + ShowText(source, false) + ": nothing was deleted or written\n"
                                  : "Log " + ShowText(source, false) + "\n");
  Outline outline;
  RunGrouper first(outline);
  // Reads on to the end even if the sink is already full, because the totals and the returned
  // damage depend on the whole log.
  const std::optional<LogDamage> damage = log.ForEach([&](const LogEntry& entry) {
    first.Add(entry);
    return true;
  });
  first.Finish();
  // With damage and no runs this line is left out, since the damage notice below explains the
  // empty output.
  if (outline.runs.empty() && !damage) out.Put("No runs recorded.\n");

  TextPrinter printer(outline.runs, tense, out);
  RunGrouper second(printer);
  log.ForEach([&](const LogEntry& entry) {
    second.Add(entry);
    // Asked after the entry is printed, so a full sink ends the pass at the entry that filled it.
    return !out.Full();
  });
  if (damage && !out.Full()) {
    out.Put("\nDAMAGED at byte " + std::to_string(damage->offset) + ": " + damage->description +
            ".\nEverything before byte " + std::to_string(damage->offset) +
            " is shown above; nothing after it was read.\n");
  }
  return damage;
}

std::optional<LogDamage> WriteTsv(const LogEntries& log, TextSink& out) {
  out.Put(
      "run\toffset\tkind\tfolder\tpath\tstatus\tmessage\tsize\tmodified\toptions\t"
      "files_examined\tfiles_deleted\tbytes_examined\tbytes_deleted\tfolders_found\t"
      "folders_removed\tstarted\n");
  // Rows in the log's order: items precede their folder record, the run record comes last.
  class Rows : public RunGroups {
   public:
    explicit Rows(TextSink& out) : out_(out) {}
    std::size_t runs = 0;
    bool lastClosed = false;
    void RunBegins(std::size_t offset, bool started) override {
      ++runs;
      lastClosed = false;
      // A run without a start marker gets no start row but has been counted, so its other rows
      // carry the right number.
      if (started) Put(LogEntry{offset, LogStart{}});
    }
    void File(const FileRecord& r, std::size_t offset) override { Put(LogEntry{offset, r}); }
    void Subfolder(const SubfolderRecord& r, std::size_t offset) override { Put(LogEntry{offset, r}); }
    void FolderEnds(const FolderRecord* r, std::size_t offset) override {
      if (r) Put(LogEntry{offset, *r});
    }
    void RunEnds(const RunRecord* r, std::size_t offset) override {
      // Leaves lastClosed false, which assigns later damage to this unfinished run.
      if (!r) return;
      lastClosed = true;
      Put(LogEntry{offset, *r});
    }

   private:
    void Put(const LogEntry& entry) {
      text_.clear();
      Emit(text_, EntryRow(runs, entry));
      out_.Put(text_);
    }
    TextSink& out_;
    std::string text_;
  } rows(out);
  RunGrouper grouper(rows);
  const std::optional<LogDamage> damage = log.ForEach([&](const LogEntry& entry) {
    grouper.Add(entry);
    return !out.Full();
  });
  if (damage && !out.Full()) {
    Row row;
    // The damage belongs to the last run unless it ended before it.
    row.run = rows.runs == 0 || rows.lastClosed ? rows.runs + 1 : rows.runs;
    row.offset = damage->offset;
    row.kind = "damaged";
    row.message = damage->description;
    std::string text;
    Emit(text, row);
    out.Put(text);
  }
  return damage;
}

std::string FormatText(const std::string& source, const ParsedLog& log, Tense tense) {
  StringSink out;
  // The sink has no limit and so takes everything. The returned damage can be dropped because the
  // text already tells it.
  WriteText(source, LogInMemory(log), out, tense);
  return std::move(out.text);
}

std::string FormatTsv(const ParsedLog& log) {
  StringSink out;
  WriteTsv(LogInMemory(log), out);
  // The move is needed to avoid a copy: a member of a local object is not moved implicitly on
  // return.
  return std::move(out.text);
}

}  // namespace quill::logview
