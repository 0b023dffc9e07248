#pragma once
// The folder stage: one configured folder's program run, then deletion of
// what it selected, logged entry by entry and counted into the run.
#include <optional>
#include <string>

#include "engine/interpreter.h"
#include "engine/log_records.h"
#include "engine/working_list.h"
#include "platform/trash.h"

namespace quill {

class RunDisplay;
class RunLog;
class SettingsStore;

// Everything the stage works on for the whole run.
struct FolderStage {
  FolderStage(std::string programDir, SettingsStore& settings, RunDisplay& shown, RunLog& runLog,
              RunRecord& runRecord, RunEnvironment& environment)
      : programDirectory(std::move(programDir)), store(settings), display(shown), log(runLog),
        run(runRecord), env(environment) {}

  std::string programDirectory;
  SettingsStore& store;
  RunDisplay& display;
  RunLog& log;
  RunRecord& run;
  RunEnvironment& env;
  WorkingLists lists;
  WorkingList files;  // lstFiles, the result list
  // "UseTrash" = "1" of section "System", read at the first folder: the files
  // go to the trash instead of being deleted.
  std::optional<bool> useTrash;
  std::optional<Trash> trash;
};

// Handles the folder as listed in Code.lst (with or without a trailing "/").
// Errors of the folder's own work are logged in its FolderRecord; only a
// failure to write that record on the error path reaches the caller.
void ProcessFolder(FolderStage& stage, const std::string& listedPath);

}  // namespace quill
