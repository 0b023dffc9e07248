#pragma once
// The folder stage: one configured folder's program run, then deletion of
// what it selected, logged entry by entry and counted into the run.
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/interpreter.h"
#include "engine/log_records.h"
#include "engine/result_list.h"
#include "engine/working_list.h"
#include "platform/trash.h"

namespace quill {

class DeletionPool;
class RunDisplay;
class LogSink;
class SettingsStore;

// A dry run deletes and removes nothing: it notes what the run would delete
// or remove, so that later entries see the tree as the run would leave it.
struct DryRunPlan {
  std::unordered_set<std::string> gone;  // full paths as the result lists hold them
};

// Everything the stage works on for the whole run.
struct FolderStage {
  FolderStage(std::string programDir, SettingsStore& settings, RunDisplay& shown, LogSink& runLog,
              RunRecord& runRecord, RunEnvironment& environment)
      : programDirectory(std::move(programDir)), store(settings), display(shown), log(runLog),
        run(runRecord), env(environment) {}

  std::string programDirectory;
  SettingsStore& store;
  RunDisplay& display;
  LogSink& log;
  RunRecord& run;
  RunEnvironment& env;
  DryRunPlan* dryRun = nullptr;  // set: nothing is deleted, only planned
  WorkingLists lists;
  ResultList files;  // lstFiles, the result list: each entry its folder and its name
  // "UseTrash" = "1" of section "System", read once per run when the stage is
  // about to delete (or, in a dry run, plan) its first file: the files go to
  // the trash instead.
  std::optional<bool> useTrash;
  std::optional<Trash> trash;
  // "DeleteWorkers" of section "System", read at the first folder with
  // something to delete; with more than one, the pool is started then and
  // serves every later folder of the run.
  std::optional<int> workers;
  std::shared_ptr<DeletionPool> pool;
};

// Handles the folder as listed in Code.lst (with or without a trailing "/").
// Errors of the folder's own work are logged in its FolderRecord; only a
// failure to write that record on the error path reaches the caller.
void ProcessFolder(FolderStage& stage, const std::string& listedPath);

}  // namespace quill
