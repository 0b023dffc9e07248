#pragma once
// The instructions that read the target folder: GetFile, the name, date and
// size filters, and Delete. folder ends in "/"; the cells have been split and
// the field count checked by ExecuteInstruction.
#include <string>

#include "engine/instruction_cells.h"

namespace quill {

void GetFile(const Cells& c, WorkingLists& lists, const std::string& folder);
void SelectFile(const Cells& c, WorkingLists& lists);
void RemoveFile(const Cells& c, WorkingLists& lists);
void SelectDate(const Cells& c, WorkingLists& lists, const std::string& folder);
void RemoveDate(const Cells& c, WorkingLists& lists, const std::string& folder);
void SelectDateI(const Cells& c, WorkingLists& lists, const std::string& folder, FirstSeenStore& store);
void RemoveDateI(const Cells& c, WorkingLists& lists, const std::string& folder, FirstSeenStore& store);
void SelectSize(const Cells& c, WorkingLists& lists, const std::string& folder);
void RemoveSize(const Cells& c, WorkingLists& lists, const std::string& folder);
void Delete(const Cells& c, WorkingLists& lists, WorkingList& result, const std::string& folder);

}  // namespace quill
