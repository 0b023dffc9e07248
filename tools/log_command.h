#pragma once
// The command line of quillsweep-log, apart from the process: arguments in,
// printed text and exit status out, so tests call it directly.
#include <span>
#include <string>
#include <vector>

#include "platform/command_options.h"
#include "platform/language.h"
#include "run/log_view.h"

namespace quill::logview {

constexpr int kExitFine = 0;
constexpr int kExitDamaged = 1;  // printed everything before the damage
constexpr int kExitUsage = 2;    // bad arguments, or the log is missing or unreadable

struct CommandResult {
  int status = kExitFine;
  std::string out, err;
};

// args excludes the program name. programDirectory is where the logs are
// looked up unless --dir names another folder; empty when it is not known.
// Messages of the core (why a log cannot be read) are given in language.
// The printed form goes to out as it is made when out is given (the log is
// read as it is printed), else into the result's out.
CommandResult RunLogCommand(const std::vector<std::string>& args, const std::string& programDirectory,
                            Language language = Language::Japanese, TextSink* out = nullptr);

// The text of --help, and the options it lists.
std::string LogUsage();
std::span<const OptionRow> LogOptions();

}  // namespace quill::logview
