/*
 * Turns a parsed daily log into one string, either as indented text for a person or as
 * tab-separated rows for scripts. Both forms start with GroupRuns, which arranges the flat entries
 * into runs and folders, and then walk that tree, appending to a single output string. The text
 * form prints a folder's summary above its entries and puts statuses into words, while the TSV
 * form keeps log order and prints statuses as numbers. Stored strings such as paths and messages
 * pass through ShowText and dates through FormatDate, so odd bytes or impossible dates still give
 * printable output. Damage found by the parser is reported last, after the entries that could be
 * read.
 */
#include "tools/log_view.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ole_date.h"
#include "platform/path_rules.h"

namespace quill::logview {

namespace {

// The OLE date range of years 100 to 9999; outside it a stored date is garbage.
constexpr double kFirstDate = -657434.0;
// Exclusive bound, the first day after year 9999: 2958465.5 is noon on the last valid day and
// passes, 2958466.0 is rejected.
constexpr double kLastDate = 2958466.0;

// The kind is tested first because the wording of a status depends on it: kStatusNotDone is "not
// deleted" for a file but "kept" for a subfolder, in either tense. A status its kind has no word
// for breaks out of the switch and is printed as a number, so an unexpected value stays visible.
// Folder and run records share the default branch, whose words ignore the tense.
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

std::vector<std::string> SetOptions(const FolderRecord& r, bool tsv) {
  std::vector<std::string> names;
  // Any nonzero flag counts as set, so -1 works as well as 1.
  auto add = [&](std::int16_t flag, const char* text, const char* column) {
    if (flag != 0) names.push_back(tsv ? column : text);
  };
  add(r.subfolderFiles, "subfolder files", "subfolder_files");
  add(r.deleteSubfolders, "delete subfolders", "delete_subfolders");
  add(r.ignoreUserProtection, "ignore user protection", "ignore_user_protection");
  add(r.ignoreSystemProtection, "ignore system protection", "ignore_system_protection");
  return names;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) {
    // The separator depends on the output so far, not on the index, so an empty leading part would
    // get none after it. The option names joined here are never empty.
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::string FilePath(const FileRecord& r) {
  return JoinPath(r.directory, r.fileName);  // an empty directory is the root folder
}

// Widening to 64 bits lets one helper serve counters, sizes and the one-byte statuses, which then
// print as digits and not as characters.
std::string Num(std::int64_t v) { return std::to_string(v); }

// Status words padded to the longest ("not deleted", "would delete"), so the paths line up.
std::string EntryStatus(std::uint8_t kind, std::uint8_t status, Tense tense) {
  // One more than the longest word of the tense: "not deleted" has 11 letters and "would delete"
  // 12. The extra blank is what separates the status from the path, since the callers add none. A
  // longer word added to StatusWord needs larger widths here and in TextFile.
  const std::size_t width = tense == Tense::Planned ? 13 : 12;
  std::string word = StatusWord(kind, status, tense);
  if (word.size() < width) word.append(width - word.size(), ' ');
  return word;
}

// A planned deletion carries no message: nothing has happened yet.
std::string Message(const std::string& message) {
  // The two-blank gap belongs to the result, so a line without a message ends without trailing
  // blanks.
  return message.empty() ? std::string() : "  " + ShowText(message, false);
}

// The counters' verbs: what a run did, or what a dry run found it would do.
const char* Deleted(Tense tense) { return tense == Tense::Planned ? "to delete " : "deleted "; }
const char* Removed(Tense tense) { return tense == Tense::Planned ? "to remove " : "removed "; }

// ---- text ----

void TextFile(std::string& out, const FileRecord& r, Tense tense) {
  // StatusWord knows nothing of the trash, so the word is chosen here and overrides the one the
  // status would give. The padding must match the widths in EntryStatus: "trashed" grows from 7 to
  // 12 characters.
  const bool trashed = WentToTrash(r);
  const bool plan = tense == Tense::Planned;
  std::string status = trashed ? (plan ? "would trash" : "trashed") : EntryStatus(kLogFile, r.status, tense);
  if (trashed) status.resize(plan ? 13 : 12, ' ');
  out += "    file       " + status + ShowText(FilePath(r), false) + "  " + Num(r.size) + " bytes  " +
         FormatDate(r.modified) + (trashed && plan ? std::string() : Message(r.message)) + "\n";
}

void TextSubfolder(std::string& out, const SubfolderRecord& r, Tense tense) {
  out += "    subfolder  " + EntryStatus(kLogSubfolder, r.status, tense) + ShowText(r.path, false) +
         Message(r.message) + "\n";
}

void TextFolder(std::string& out, const LoggedFolder& folder, Tense tense) {
  // In the log the folder record follows its entries, but the text prints it first, as a heading
  // with totals. Without that record there are no options or counters to show, only a name.
  if (folder.record) {
    const FolderRecord& r = *folder.record;
    std::vector<std::string> options = SetOptions(r, false);
    out += "  Folder " + ShowText(r.folder, false) + "  [" +
           (options.empty() ? std::string("no options") : Join(options, ", ")) + "]  " +
           StatusWord(kLogFolder, r.status) + ": " + ShowText(r.message, false) + "\n";
    out += "    files examined " + Num(r.filesExamined) + ", " + Deleted(tense) + Num(r.filesDeleted) +
           "; subfolders found " + Num(r.foldersFound) + ", " + Removed(tense) + Num(r.foldersRemoved) + "\n";
  } else {
    // Entries carry their configured folder, so the unfinished folder still has a name.
    std::string name;
    // front() needs at least one item, so a folder that has no record must never be empty. If the
    // first item is neither a file nor a subfolder, the name stays blank.
    const LogRecord& first = folder.items.front().record;
    if (const auto* f = std::get_if<FileRecord>(&first)) name = f->folder;
    if (const auto* s = std::get_if<SubfolderRecord>(&first)) name = s->folder;
    out += "  Folder " + ShowText(name, false) +
           "  not finished: the log has no record closing this folder\n";
  }
  for (const LogEntry& item : folder.items) {
    if (const auto* f = std::get_if<FileRecord>(&item.record)) TextFile(out, *f, tense);
    if (const auto* s = std::get_if<SubfolderRecord>(&item.record)) TextSubfolder(out, *s, tense);
  }
}

void TextRun(std::string& out, std::size_t number, const LoggedRun& run, Tense tense) {
  out += "Run " + Num(static_cast<std::int64_t>(number));
  // Only the closing record holds the start time, result and totals. A run without it still lists
  // its folders below.
  if (run.closing) {
    const RunRecord& r = *run.closing;
    out += ", started " + FormatDate(r.startTime) + "  " + StatusWord(kLogRun, r.status) + ": " +
           ShowText(r.message, false) + "\n";
    out += "  files examined " + Num(r.filesExamined) + " (" + Num(r.bytesExamined) +
           " bytes), " + Deleted(tense) + Num(r.filesDeleted) + " (" + Num(r.bytesDeleted) +
           " bytes); subfolders found " + Num(r.foldersFound) + ", " + Removed(tense) +
           Num(r.foldersRemoved) + "\n";
  } else {
    out += "  not finished: no closing record (the run is still going or ended abnormally)\n";
  }
  if (!run.started) out += "  (no start marker before this run)\n";
  if (run.folders.empty()) out += "  no folders\n";
  for (const LoggedFolder& folder : run.folders) TextFolder(out, folder, tense);
}

// ---- TSV ----

struct Row {
  // Every other column is a string, so that one which does not apply stays blank and can be told
  // apart from a real 0.
  std::size_t run = 0, offset = 0;
  std::string kind, folder, path, status, message, size, modified, options;
  std::string filesExamined, filesDeleted, bytesExamined, bytesDeleted, foldersFound,
      foldersRemoved, started;
};

void Emit(std::string& out, const Row& r) {
  // The order must match the header line in FormatTsv, column for column. Folder, path and message
  // come from the log, so they are escaped: a raw tab or newline in them would shift the columns
  // or split the row. The remaining fields are numbers, fixed words or formatted dates.
  const std::string fields[] = {
      std::to_string(r.run), std::to_string(r.offset), r.kind, ShowText(r.folder, true),
      ShowText(r.path, true), r.status, ShowText(r.message, true), r.size, r.modified, r.options,
      r.filesExamined, r.filesDeleted, r.bytesExamined, r.bytesDeleted, r.foldersFound,
      r.foldersRemoved, r.started};
  // A flag is needed because the output already holds earlier rows and a field may be empty, so
  // neither can tell whether a tab is due.
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += '\t';
    out += f;
    first = false;
  }
  out += '\n';
}

// Fills only the columns the record type has and leaves the rest blank; a folder row, for
// instance, has no byte totals. The status stays the stored number, so scripts do not depend on
// the wording in StatusWord.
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
  // Checked before the conversion, so LocalFromOleDate only sees dates in range. NaN needs the
  // isfinite test because it compares false with both bounds.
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

std::string ShowText(const std::string& text, bool tsv) {
  std::string out;
  out.reserve(text.size());
  // The bytes must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative,
  // fall below 0x20 and be escaped, spoiling every accented letter.
  for (unsigned char c : text) {
    // Doubling the backslash makes the TSV form reversible: a real tab becomes \t, while a
    // backslash followed by a t becomes \\t. These tests must come before the control-byte test,
    // which would turn the tab into \x09, as it does in the text form.
    if (tsv && c == '\\') {
      out += "\\\\";
    } else if (tsv && c == '\t') {
      out += "\\t";
    } else if (tsv && c == '\n') {
      out += "\\n";
    } else if (tsv && c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string FormatText(const std::string& source, const ParsedLog& log, Tense tense) {
  std::string out = tense == Tense::Planned
                        ? "Dry run over " + ShowText(source, false) + ": nothing was deleted or written\n"
                        : "Log " + ShowText(source, false) + "\n";
  std::vector<LoggedRun> runs = GroupRuns(log.entries);
  // With damage and no runs this line is left out, since the log may have held runs that could not
  // be read.
  if (runs.empty() && !log.damage) out += "No runs recorded.\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out += "\n";
    TextRun(out, i + 1, runs[i], tense);
  }
  if (log.damage) {
    out += "\nDAMAGED at byte " + std::to_string(log.damage->offset) + ": " +
           log.damage->description + ".\nEverything before byte " +
           std::to_string(log.damage->offset) + " is shown above; nothing after it was read.\n";
  }
  return out;
}

std::string FormatTsv(const ParsedLog& log) {
  std::string out =
      "run\toffset\tkind\tfolder\tpath\tstatus\tmessage\tsize\tmodified\toptions\t"
      "files_examined\tfiles_deleted\tbytes_examined\tbytes_deleted\tfolders_found\t"
      "folders_removed\tstarted\n";
  std::vector<LoggedRun> runs = GroupRuns(log.entries);
  // Grouping keeps file order: items precede their folder record, the run record comes last.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const LoggedRun& run = runs[i];
    const std::size_t number = i + 1;
    // Start, folder and run records are wrapped back into a LogEntry with their own offsets, so
    // that EntryRow handles them like the items.
    if (run.started) Emit(out, EntryRow(number, LogEntry{run.offset, LogStart{}}));
    for (const LoggedFolder& folder : run.folders) {
      for (const LogEntry& item : folder.items) Emit(out, EntryRow(number, item));
      // An unfinished folder gets no row of its own; its name still appears in the folder column
      // of its items.
      if (folder.record) Emit(out, EntryRow(number, LogEntry{folder.recordOffset, *folder.record}));
    }
    if (run.closing) Emit(out, EntryRow(number, LogEntry{run.closingOffset, *run.closing}));
  }
  if (log.damage) {
    // With two runs, the damage row is numbered 2 if the second has no closing record and 3 if it
    // has one. With no runs it is numbered 1.
    Row row;
    // The damage belongs to the last run unless it ended before it.
    row.run = runs.empty() || runs.back().closing ? runs.size() + 1 : runs.size();
    row.offset = log.damage->offset;
    row.kind = "damaged";
    row.message = log.damage->description;
    Emit(out, row);
  }
  return out;
}

}  // namespace quill::logview
