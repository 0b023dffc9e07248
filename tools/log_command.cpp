#include "tools/log_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "engine/log_reader.h"
#include "platform/clock.h"
#include "platform/command_options.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "engine/log_summary.h"
#include "platform/path_rules.h"
#include "settings/stored_version.h"
#include "platform/trash.h"
#include "run/log_view.h"
#include "run/run_restore.h"
#include "run/summary_view.h"

namespace quill::logview {

namespace {

// Written as a day: YYYY-MM-DD with digits (whether or not the calendar has it).
bool LooksLikeDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A day written YYYY-MM-DD that exists in the calendar.
std::optional<LocalDateTime> ParseDay(const std::string& text) {
  if (!LooksLikeDay(text)) return std::nullopt;
  LocalDateTime day{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                    std::stoi(text.substr(8, 2)), 12, 0, 0};
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return std::nullopt;
  // 2026-02-30 would come back as March: the round trip rejects it.
  LocalDateTime back = LocalFromOleDate(OleDateFromLocal(day));
  if (back.year != day.year || back.month != day.month || back.day != day.day) return std::nullopt;
  return day;
}

// 1 to 36500 in decimal digits (a hundred years of logs).
std::optional<int> ParseDays(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int n = std::stoi(text);
  if (n < 1 || n > 36500) return std::nullopt;
  return n;
}

// Whether two paths name the same folder (both must exist).
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return !a.empty() && !b.empty() && fs().FstatAt(AT_FDCWD, a.c_str(), &sa, 0) == 0 &&
         fs().FstatAt(AT_FDCWD, b.c_str(), &sb, 0) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A file the user names may be reached through the link they typed, except
// in a folder of logs: there it is a log, opened as the logs are.
LogLinks LinksOfTypedFile(const std::string& path, const std::vector<std::string>& logFolders) {
  const PathParts parts = SplitPath(path);
  const std::string folder = parts.hasFolder ? std::string(parts.folder) : ".";
  for (const std::string& logs : logFolders)
    if (SameFolder(folder, logs)) return LogLinks::Refused;
  return LogLinks::Followed;
}

CommandResult Usage(const std::string& problem) {
  return CommandResult{kExitUsage, "", BadUsageText("quillsweep-log", problem)};
}

enum Option { kDir, kTsv, kSummary, kDays, kRestore, kRun, kFolder, kDryRun, kHelp, kVersion };

constexpr OptionRow kOptions[] = {
    {.key = kDir,
     .name = "dir",
     .value = "DIR",
     .needsValue = "--dir needs a folder",
     .help = "the program directory holding the logs; default: the folder\n"
             "of the installed programs, which holds this reader too"},
    {.key = kTsv,
     .name = "tsv",
     .help = "tab-separated rows with a header row, for scripts; \\, tab,\n"
             "newline and carriage return in texts are written \\\\ \\t \\n \\r"},
    {.key = kSummary,
     .name = "summary",
     .help = "one row per day (runs, files examined, deleted, moved to the\n"
             "trash, bytes freed by the deleted ones, bytes of the trashed\n"
             "ones, which free nothing until the trash is emptied,\n"
             "protected, errors) and one per folder, from every daily log\n"
             "in DIR; a damaged log is counted up to its damage and marked,\n"
             "a file that is no log is named with the reason"},
    {.key = kDays,
     .name = "days",
     .value = "N",
     .needsValue = "--days needs a number of days",
     .help = "with --summary: only the last N days, today included"},
    {.key = kRestore,
     .name = "restore",
     .value = "DAY",
     .needsValue = "--restore needs a day, written YYYY-MM-DD",
     .help = "put back what the runs of DAY moved to the trash and is still\n"
             "there: one line per file (put back, or why it stays) and a total;\n"
             "nothing is ever overwritten; the restore is added to DAY's log"},
    {.key = kRun,
     .name = "run",
     .value = "N",
     .needsValue = "--run needs the number of a run",
     .help = "with --restore: only run N of the day, as the log counts them"},
    {.key = kFolder,
     .name = "folder",
     .value = "PATH",
     .needsValue = "--folder needs a configured folder",
     .help = "with --restore: only the files of this configured folder"},
    {.key = kDryRun,
     .name = "dry-run",
     .help = "with --restore: tell what would come back; move and write nothing"},
    {.key = kHelp, .name = "help", .letter = 'h', .help = "this text"},
    {.key = kVersion, .name = "version", .letter = 'V', .help = "the version"},
};

constexpr OperandHelp kOperands[] = {
    {"(nothing)", "today's log, DIR/YYYY／MM／DD.QS"},
    {"DAY", "the log of that day, written YYYY-MM-DD (2026-12-20)"},
    {"FILE", "a log file by its path (any argument that is not a day;\nwrite ./2026-12-20 for a file of that name)"},
};

// One line per file, then the total: what came back, and why the rest stays.
std::string RestoreText(const RestoreReport& report, bool dryRun, Language language) {
  std::string out;
  for (const RestoreItem& item : report.items) {
    std::string status = item.restored ? (dryRun ? "would restore" : "restored") : "kept";
    status.resize(15, ' ');
    out += status + ShowText(item.Path(), false) +
           (item.restored ? std::string() : "  " + ShowText(item.reason.In(language), false)) + "\n";
  }
  if (report.items.empty()) return out + "Nothing of that went to the trash: there is nothing to restore.\n";
  const std::size_t back = report.Restored(), kept = report.items.size() - back;
  out += std::string(dryRun ? "Would restore " : "Restored ") + std::to_string(back) + " of " +
         std::to_string(report.items.size()) + " files (" + std::to_string(report.RestoredBytes()) + " bytes); " +
         (dryRun ? "would stay" : "left") + " in the trash: " + std::to_string(kept) + ".\n";
  return out;
}

CommandResult RestoreCommand(const ParsedArguments& parsed, const std::string& dayText, const std::string& folder,
                             Language language) {
  const std::optional<LocalDateTime> day = ParseDay(dayText);
  if (!day) return Usage("--restore needs a day of the calendar, written YYYY-MM-DD, not " + dayText);
  RestoreChoice choice;
  if (const std::string* run = parsed.Value(kRun)) {
    if (run->empty() || run->size() > 6 || run->find_first_not_of("0123456789") != std::string::npos || std::stoi(*run) < 1)
      return Usage("--run needs the number of a run (1 for the first), not " + *run);
    choice.run = static_cast<std::size_t>(std::stoi(*run));
  }
  if (const std::string* only = parsed.Value(kFolder)) {
    if (only->empty()) return Usage("--folder needs a configured folder");
    choice.folder = *only;
  }
  choice.dryRun = parsed.Has(kDryRun);
  Trash trash = Trash::ForCurrentUser();
  trash.LookOnly();
  RestoreReport report;
  try {
    report = RestoreFromLog(folder, OleDateFromLocal(*day), choice, trash);
  } catch (const QuillError& e) {
    const std::string path = JoinPath(folder, LogFileName(OleDateFromLocal(*day)));
    return CommandResult{kExitUsage, "",
                         "quillsweep-log: cannot restore from the log of " + dayText + " " + ShowText(path, false) +
                             ": " + e.message().In(language) + "\n"};
  }
  if (report.refusal == RestoreRefusal::NoSuchRun)
    return Usage("the log of " + dayText + " has " + std::to_string(report.runs) + " runs, not run " +
                 *parsed.Value(kRun));
  if (report.refusal == RestoreRefusal::RunIsRestore)
    return Usage("run " + *parsed.Value(kRun) + " of " + dayText + " is itself a restore");
  return CommandResult{report.AllRestored() ? kExitFine : kExitDamaged, RestoreText(report, choice.dryRun, language), ""};
}

}  // namespace

std::span<const OptionRow> LogOptions() { return kOptions; }

std::string LogUsage() {
  return "Usage: quillsweep-log [--dir DIR] [--tsv] [DAY | FILE]\n"
         "       quillsweep-log --summary [--days N] [--dir DIR] [--tsv]\n"
         "       quillsweep-log --restore DAY [--run N] [--folder PATH] [--dry-run] [--dir DIR]\n"
         "       quillsweep-log -h | --help | -V | --version\n"
         "Prints a daily log of Quillrun: each run with its start time and totals, each\n"
         "folder with its options, counts and status, each file and subfolder.\n"
         "\n" +
         OptionHelp(kOptions, kOperands) +
         "An option's value follows it, or an \"=\" (--dir=DIR); \"--\" ends the options.\n"
         "\n"
         "Control characters (C0 and C1) and bidirectional controls in names are shown\n"
         "byte by byte as \\xNN. The log is only read, never written, but by --restore.\n"
         "Exit status: 0 read completely; 1 the log is torn or damaged (everything\n"
         "before the damage is printed), or with --summary a log is damaged or is no\n"
         "log; 2 bad arguments, or no such log. With --restore: 0 every file came\n"
         "back (or would), 1 one or more stay in the trash or there was none.\n";
}

CommandResult RunLogCommand(const std::vector<std::string>& args, const std::string& programDirectory,
                            Language language, TextSink* out) {
  const ParsedArguments parsed = ParseArguments(kOptions, args, Operands::Taken);
  if (!parsed.problem.empty()) return Usage(parsed.problem);
  if (parsed.Has(kHelp)) return CommandResult{kExitFine, LogUsage(), ""};
  if (parsed.Has(kVersion)) return CommandResult{kExitFine, VersionLine("quillsweep-log"), ""};
  const bool tsv = parsed.Has(kTsv), summary = parsed.Has(kSummary);
  std::optional<int> days;
  if (const std::string* value = parsed.Value(kDays)) {
    days = ParseDays(*value);
    if (!days) return Usage("--days needs a whole number of days from 1 to 36500, not " + *value);
  }
  std::optional<std::string> dir, target;
  if (const std::string* value = parsed.Value(kDir)) dir = *value;
  if (parsed.operands.size() > 1)
    return Usage("give one day or one file, not both " + parsed.operands[0] + " and " + parsed.operands[1]);
  if (!parsed.operands.empty()) target = parsed.operands.front();
  if (dir && dir->empty()) return Usage("--dir needs a folder");
  if (days && !summary) return Usage("--days goes with --summary");
  if (const std::string* day = parsed.Value(kRestore)) {
    if (summary || tsv || target) return Usage("--restore takes a day and none of --summary, --tsv, a day or a file");
    const std::string folder = dir ? *dir : programDirectory;
    if (folder.empty()) return Usage("cannot tell the program directory: name it with --dir");
    return RestoreCommand(parsed, *day, folder, language);
  }
  for (const auto& [key, name] : {std::pair{kRun, "--run"}, {kFolder, "--folder"}, {kDryRun, "--dry-run"}})
    if (parsed.Has(key)) return Usage(std::string(name) + " goes with --restore");
  if (summary) {
    if (target) return Usage("--summary reads every log of the folder: give no day or file");
    const std::string folder = dir ? *dir : programDirectory;
    if (folder.empty()) return Usage("cannot tell the program directory: name it with --dir");
    LogSummary s;
    try {
      s = SummarizeLogs(folder, days, NowOleDate());
    } catch (const QuillError& e) {
      return CommandResult{kExitUsage, "", "quillsweep-log: cannot read the logs in " + folder + ": " + e.message().In(language) + "\n"};
    }
    CommandResult result;
    result.out = tsv ? FormatSummaryTsv(s) : FormatSummaryText(folder, days, s, language);
    bool damaged = !s.unread.empty();
    for (const DaySummary& d : s.days) damaged = damaged || d.damage.has_value();
    result.status = damaged ? kExitDamaged : kExitFine;
    return result;
  }

  const std::string folder = dir ? *dir : programDirectory;
  const bool byDay = !target || LooksLikeDay(*target);
  if (byDay && folder.empty()) return Usage("cannot tell the program directory: name it with --dir");
  std::string path, what;
  LogLinks links = LogLinks::Refused;
  if (!target) {
    path = JoinPath(folder, LogFileName(NowOleDate()));
    what = "today's log";
  } else if (auto day = ParseDay(*target)) {
    path = JoinPath(folder, LogFileName(OleDateFromLocal(*day)));
    what = "the log of " + *target;
  } else if (LooksLikeDay(*target)) {
    return Usage(*target + " is not a day of the calendar");
  } else {
    path = *target;
    what = "the log file";
    links = LinksOfTypedFile(path, {folder, programDirectory});
  }

  CommandResult result;
  StringSink collected;
  TextSink& sink = out ? *out : collected;
  auto cannotRead = [&](const QuillError& e) {
    std::string text = "quillsweep-log: cannot read " + what + " " + path + ": " + e.message().In(language) + "\n";
    if (e.errnum() == ENOENT && !target) text += "Quillrun has not run today in " + folder + ".\n";
    return text;
  };
  std::optional<LogFile> log;
  try {
    log.emplace(LogFile::Open(path, links));
  } catch (const QuillError& e) {
    return CommandResult{kExitUsage, "", cannotRead(e)};
  }
  try {
    const std::optional<LogDamage> damage = tsv ? WriteTsv(*log, sink) : WriteText(path, *log, sink);
    result.status = damage ? kExitDamaged : kExitFine;
  } catch (const QuillError& e) {
    // A read that fails part of the way: what was printed stands, the failure is said.
    result.err = cannotRead(e);
    result.status = kExitUsage;
  }
  result.out = std::move(collected.text);
  return result;
}

}  // namespace quill::logview
