/*
 * Lays out a LogSummary in two forms: aligned tables for people and tab-separated rows for
 * scripts. The tables take their headings, order and widths from kColumns through Header and
 * Numbers, while the rows have their own order in TsvNumbers. Both forms go through the days, the
 * total, the folders and then the logs that were not counted.
 */
#include "run/summary_view.h"

#include <cstdio>

#include "run/log_view.h"

namespace quill::logview {

namespace {

// Numbers lists its values in this same order, and each heading's length is its column's width. A
// heading added here alone would leave the last value 0.
constexpr const char* kColumns[] = {"Runs",        "Examined",      "Deleted",  "Trashed",   "Bytes freed",
                                    "Bytes trashed", "Restored", "Protected", "Errors"};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
// The rows for scripts: the restored files and their bytes come after the errors.
constexpr std::size_t kTsvNumbers = 10;

// Longer text is not cut: a number wider than its heading pushes the rest of its line to the
// right.
std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Numbers(const LogTally& t) {
  const std::int64_t values[kColumnCount] = {t.runs,         t.filesExamined, t.filesDeleted,   t.filesTrashed, t.bytesFreed,
                                             t.bytesTrashed, t.filesRestored, t.filesProtected, t.errors};
  std::string out;
  // A run count of 3 takes the two-space gap and then three more spaces, to end under the last
  // letter of "Runs".
  for (std::size_t i = 0; i < kColumnCount; ++i) out += "  " + Pad(std::to_string(values[i]), std::string(kColumns[i]).size());
  return out;
}

std::string Header() {
  std::string out;
  for (const char* c : kColumns) out += std::string("  ") + c;
  return out;
}

// Ten characters for a four-digit year, the width that "Day" and "Total" are padded to in the
// table.
std::string Day(const DaySummary& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

// Ten fields, as kTsvNumbers counts, in the order of the heading row in FormatSummaryTsv. A field
// added here must be added to both.
std::string TsvNumbers(const LogTally& t) {
  return std::to_string(t.runs) + "\t" + std::to_string(t.filesExamined) + "\t" + std::to_string(t.filesDeleted) +
         "\t" + std::to_string(t.filesTrashed) + "\t" + std::to_string(t.bytesFreed) + "\t" +
         std::to_string(t.bytesTrashed) + "\t" + std::to_string(t.filesProtected) + "\t" + std::to_string(t.errors) +
         "\t" + std::to_string(t.filesRestored) + "\t" + std::to_string(t.bytesRestored);
}

}  // namespace

std::string FormatSummaryText(const std::string& folder, std::optional<int> lastDays, const LogSummary& s,
                              Language language) {
  std::string out = "Summary of the logs in " + ShowText(folder, false);
  out += lastDays ? ", the last " + std::to_string(*lastDays) + " days\n" : ", every day\n";
  out += "Deleted files are gone and their bytes freed; trashed files are in the trash, recoverable,\n"
         "and free nothing until it is emptied. Restored files were put back from the trash by\n"
         "quillsweep-log --restore or the history view, and are no longer counted as trashed.\n";
  if (s.days.empty()) out += "\nNo logs" + std::string(lastDays ? " in these days" : "") + ".\n";
  // With no days both tables are left out, yet logs that could not be read are still listed below.
  if (!s.days.empty()) {
    out += "\nDay       " + Header() + "\n";
    for (const DaySummary& d : s.days) {
      out += Day(d) + Numbers(d.tally);
      if (d.damage)
        out += "  DAMAGED at byte " + std::to_string(d.damage->offset) + ": counted up to there";
      out += "\n";
    }
    out += "Total     " + Numbers(s.total) + "\n";
    // The numbers open these lines, so the two leading spaces are cut; the folder comes last
    // because its length varies.
    out += "\n" + Header().substr(2) + "  Folder\n";
    for (const FolderSummary& f : s.folders) out += Numbers(f.tally).substr(2) + "  " + ShowText(f.folder, false) + "\n";
  }
  if (!s.unread.empty()) {
    out += "\nNot counted:\n";
    for (const UnreadLog& u : s.unread) out += "  " + ShowText(u.path, false) + ": " + ShowText(u.reason.In(language), false) + "\n";
  }
  return out;
}

std::string FormatSummaryTsv(const LogSummary& s) {
  std::string out = "row\tday_or_folder\truns\tfiles_examined\tfiles_deleted\tfiles_trashed\tbytes_freed\t"
                    "bytes_trashed\tfiles_protected\terrors\tfiles_restored\tbytes_restored\tnote\n";
  for (const DaySummary& d : s.days)
    out += "day\t" + Day(d) + "\t" + TsvNumbers(d.tally) + "\t" +
           (d.damage ? ShowText("damaged at byte " + std::to_string(d.damage->offset) + ": " + d.damage->description, true)
                     : std::string()) + "\n";
  out += "total\t\t" + TsvNumbers(s.total) + "\t\n";
  for (const FolderSummary& f : s.folders) out += "folder\t" + ShowText(f.folder, true) + "\t" + TsvNumbers(f.tally) + "\t\n";
  // The eleven tabs end the path and leave the ten numbers empty, so the reason falls in the
  // thirteenth column, the note.
  for (const UnreadLog& u : s.unread)
    out += "unread\t" + ShowText(u.path, true) + std::string(kTsvNumbers + 1, '\t') + ShowText(u.reason.Japanese(), true) + "\n";
  return out;
}

}  // namespace quill::logview
