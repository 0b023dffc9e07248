#pragma once
// Runs a folder's program over five working lists into a result list of full
// paths. Nothing here deletes a file; the only file written is SaveDate.lst.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/folder_code.h"
#include "engine/result_list.h"
#include "engine/subfolders.h"
#include "engine/working_list.h"

namespace quill {

class FirstSeenStore;
class FolderWalk;

// Shows the instruction being run (the deleter's lbFile); the preview has none.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void ShowProgress(const std::string& text) = 0;
};

struct RunEnvironment {
  FirstSeenStore& firstSeen;
  // The configured folder's walk, through which every listing and stat goes;
  // without one, each call opens the target folder afresh.
  FolderWalk* walk = nullptr;
};

// Clears result, then runs the record's program in folder and, by its
// options, in every subfolder, each on freshly emptied lists. An error raised
// by an instruction ends the run at once and reaches the caller.
void RunProgram(const FolderCode& record, WorkingLists& lists, ResultSink& result,
                const std::string& folder, ProgressDisplay* progress, RunEnvironment& env);

// Runs one instruction. Arguments that do not fit the form change nothing;
// errors (out-of-range, invalid-argument, overflow, platform) are raised.
void ExecuteInstruction(std::uint8_t opcode, const std::string& argumentText, WorkingLists& lists,
                        ResultSink& result, const std::string& folder, RunEnvironment& env);

// The same into a list of full paths.
void RunProgram(const FolderCode& record, WorkingLists& lists, WorkingList& result,
                const std::string& folder, ProgressDisplay* progress, RunEnvironment& env);
void ExecuteInstruction(std::uint8_t opcode, const std::string& argumentText, WorkingLists& lists,
                        WorkingList& result, const std::string& folder, RunEnvironment& env);

}  // namespace quill
