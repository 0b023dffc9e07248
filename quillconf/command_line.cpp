/*
 * Describes Quillconf's options in one table that serves both the parser and the help text, so the
 * two agree. StartQuillconf parses with it first, answers help and version, and only then calls
 * RestoreRunProblem for the rule that ties two options together.
 */
#include "quillconf/command_line.h"

namespace quill {

namespace {

constexpr OptionRow kOptions[] = {
    {.key = kHistoryOption,
     .name = "history",
     .value = "DAY",
     .needsValue = "--history needs a day, written YYYY-MM-DD",
     .help = "also open the history view at DAY, written YYYY-MM-DD"},
    {.key = kRestoreRunOption,
     .name = "restore-run",
     .value = "N",
     .needsValue = "--restore-run needs the number of a run",
     .help = "with --history: offer to put back what run N of DAY moved to\n"
             "the trash (its files shown first, then one question)"},
    {.key = kHelpOption, .name = "help", .letter = 'h', .help = "this text"},
    {.key = kVersionOption, .name = "version", .letter = 'V', .help = "the version"},
};

constexpr OperandHelp kOperands[] = {{"(nothing)", "the editor's window"}};

}  // namespace

// The span stays valid after the return because the table has static storage.
std::span<const OptionRow> QuillconfOptions() { return kOptions; }

std::string QuillconfUsage() {
  // These synopsis lines are written by hand: a change to kOptions must be repeated here.
  return "Usage: Quillconf [--history DAY [--restore-run N]]\n"
         "       Quillconf -h | --help | -V | --version\n"
         "The settings editor of Quillsweep: the folders that Quillrun cleans, their\n"
         "options and programs, and the deleter's behaviour and protected names.\n"
         "\n" +
         OptionHelp(kOptions, kOperands) +
         "An option's value follows it, or an \"=\" (--history=DAY).\n"
         "\n"
         "Exit status: 0 the editor was closed, or a start-up step ended it; 1 the\n"
         "settings store cannot be used, or there is no display; 2 bad usage.\n";
}

std::string RestoreRunProblem(const ParsedArguments& parsed) {
  const std::string* run = parsed.Value(kRestoreRunOption);
  // Without --restore-run there is nothing to check, so --history alone passes.
  if (!run) return {};
  if (!parsed.Has(kHistoryOption)) return "--restore-run goes with --history DAY";
  // The length limit makes 999999 the largest run accepted; "1000000", "-1" and "2a" are refused.
  if (run->empty() || run->size() > 6 || run->find_first_not_of("0123456789") != std::string::npos || *run == "0")
    return "--restore-run needs the number of a run (1 for the first), not " + *run;
  return {};
}

}  // namespace quill
