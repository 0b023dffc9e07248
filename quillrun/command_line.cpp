/*
 * Turns the program's arguments into an Invocation and builds the help text. One option table
 * feeds the parser, the help and the public list of options, so the three agree on names and
 * letters. Parsing reports a bad form through the returned mode and problem text, and leaves
 * printing and exiting to the caller.
 */
#include "quillrun/command_line.h"

#include "platform/command_options.h"

namespace quill {

namespace {

// The two constants are declared separately; the build stops if they drift apart.
static_assert(static_cast<int>(ExitStatus::BadUsage) == kBadUsageStatus);

// Keys that tie each table row to the Has() queries in ParseCommandLine; a new option needs an
// entry here, a row and a query.
enum Option { kNow, kNoWindow, kDryRun, kTsv, kHelp, kVersion };

constexpr OptionRow kOptions[] = {
    {.key = kNow, .name = "now", .help = "start at once, without the countdown"},
    {.key = kNoWindow,
     .name = "no-window",
     .help = "no window and no countdown, for timers and terminals; needs no\n"
             "display. Messages go to stderr; a question is answered No"},
    {.key = kDryRun,
     .name = "dry-run",
     .help = "delete nothing and write nothing (no log, no SaveDate.lst, no\n"
             "settings): print per folder what a run would delete (or trash)\n"
             "now, what would fail and why, and what the protected names keep,\n"
             "in the form of quillsweep-log; files not yet in SaveDate.lst\n"
             "count as first seen now"},
    {.key = kTsv,
     .name = "tsv",
     .help = "with --dry-run: tab-separated rows as quillsweep-log --tsv\n"
             "prints them; status 1 of a file or subfolder: it would go (the\n"
             "message says when to the trash); status 2 of a file: it would stay,\n"
             "the message says why"},
    {.key = kHelp, .name = "help", .letter = 'h', .help = "this text"},
    {.key = kVersion, .name = "version", .letter = 'V', .help = "the version"},
};

// Serves the help text only; the parser is not given this table.
constexpr OperandHelp kOperands[] = {
    {"(nothing)", "the log-on run: the strip on screen, the countdown of WaitTime"},
};

Invocation Bad(std::string problem) {
  Invocation bad;
  bad.mode = RunMode::BadUsage;
  bad.problem = std::move(problem);
  return bad;
}

}  // namespace

// The span points into a constant with static lifetime, so callers may keep it.
std::span<const OptionRow> QuillrunOptions() { return kOptions; }

std::string QuillrunUsage() {
  // The usage lines and exit statuses are written by hand, unlike the option list, and must be
  // edited along with the table.
  return "Usage: Quillrun [--now] [--no-window]\n"
         "       Quillrun --dry-run [--tsv]\n"
         "       Quillrun -h | --help | -V | --version\n"
         "Runs the program of every folder configured with Quillconf, deletes what it\n"
         "selects unless a protected name covers it, and appends every outcome to the\n"
         "log of the day in the program directory (read it with quillsweep-log).\n"
         "\n" +
         OptionHelp(kOptions, kOperands) +
         "\n"
         "Exit status: 0 the run ended normally (status 1); 1 a folder or the run ended\n"
         "with an error (status 128), the log could not be written, the start-up ended\n"
         "the program, or there is no display for the window; 2 bad usage (nothing is\n"
         "deleted or written).\n";
}

Invocation ParseCommandLine(const std::vector<std::string>& args) {
  const ParsedArguments parsed = ParseArguments(kOptions, args);
  // Quillrun works on the folders of Code.lst only: a name here is a mistake.
  if (!parsed.problem.empty()) return Bad(parsed.problem);
  // The mode starts as Run, so no arguments, or just --now or --no-window, ask for a real run.
  Invocation in;
  in.now = parsed.Has(kNow);
  in.noWindow = parsed.Has(kNoWindow);
  in.tsv = parsed.Has(kTsv);
  // The order of the tests is the precedence: --dry-run --help gives Help. The flags read above
  // stay set whichever mode wins.
  if (parsed.Has(kHelp)) {
    in.mode = RunMode::Help;
  } else if (parsed.Has(kVersion)) {
    in.mode = RunMode::Version;
  } else if (parsed.Has(kDryRun)) {
    // A dry run never counts down and never opens a window: those two change nothing.
    in.mode = RunMode::DryRun;
  } else if (in.tsv) {
    // Reached only when help, version and dry run are all absent, so --tsv --help still shows the
    // help while --tsv --now is refused instead of starting a run that deletes.
    return Bad("--tsv belongs to --dry-run");
  }
  return in;
}

}  // namespace quill
