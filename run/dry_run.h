#pragma once
// Quillrun --dry-run: every folder's program runs as in a run, but nothing
// is deleted or written; what a run would do now is printed instead.
#include <string>

#include "platform/language.h"
#include "run/exit_status.h"

namespace quill {

class SettingsStore;

struct DryRunResult {
  ExitStatus status = ExitStatus::Done;
  std::string out, err;
};

// store is opened read-only by the caller. The start-up checks run as in a
// run; settings that still need converting end the dry run (it converts
// nothing). The output has the form of quillsweep-log, or its TSV rows, with
// the texts a log would store; messages on err are in language.
DryRunResult RunDryRun(const std::string& programDirectory, SettingsStore& store, bool tsv, Language language);

}  // namespace quill
