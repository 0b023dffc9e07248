#pragma once
// Runs a folder's program over five working lists into a result list of full
// paths. Nothing here deletes a file; the only file written is SaveDate.lst.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/folder_code.h"
#include "engine/working_list.h"

namespace quill {

class FirstSeenStore;

using WorkingLists = std::array<WorkingList, 5>;  // lists 1..5 at [0]..[4]

// Shows the instruction being run (the deleter's lbFile); the preview has none.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void ShowProgress(const std::string& text) = 0;
};

struct RunEnvironment {
  FirstSeenStore& firstSeen;
};

bool RunProgram(const FolderCode& record, WorkingLists& lists, WorkingList& result,
                const std::string& folder, ProgressDisplay* progress, RunEnvironment& env);

// Runs one instruction. Arguments that do not fit the form change nothing;
// errors (out-of-range, invalid-argument, overflow, platform) are raised.
void ExecuteInstruction(std::uint8_t opcode, const std::string& argumentText, WorkingLists& lists,
                        WorkingList& result, const std::string& folder, RunEnvironment& env);

// Every folder below folder at any depth, deepest first ("each folder's
// subfolders before the folder itself"), as full paths without trailing "/".
// Never descends into a symbolic link or a mount point.
std::vector<std::string> ListSubfolders(const std::string& folder);

void AddMatchingFiles(const std::string& folderWithSlash, const std::string& pattern, WorkingList& list);

// Replaces every entry by the entry without its first n characters.
void CutEntryPrefix(WorkingList& list, std::int16_t n);

}  // namespace quill
