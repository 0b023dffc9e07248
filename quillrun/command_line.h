#pragma once
// Quillrun's command line: what each form asks for, and the texts of --help
// and --version. Parsing touches nothing, so a bad form ends before any file.
#include <span>
#include <string>
#include <vector>

#include "platform/command_options.h"
#include "run/exit_status.h"

namespace quill {

enum class RunMode { Run, DryRun, Help, Version, BadUsage };

struct Invocation {
  RunMode mode = RunMode::Run;
  bool now = false;       // --now: no countdown
  bool noWindow = false;  // --no-window: no window and no countdown; needs no display
  bool tsv = false;       // --dry-run --tsv
  std::string problem;    // for BadUsage: what was wrong
};

// args excludes the program's own name. A bad form wins over -h and -V,
// which win over everything else.
Invocation ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, and the options it lists.
std::string QuillrunUsage();
std::span<const OptionRow> QuillrunOptions();

}  // namespace quill
