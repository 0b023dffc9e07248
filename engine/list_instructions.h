#pragma once
// The instructions that work on the working lists alone: clearing, copying,
// combining and filtering lists, and editing every entry. The cells have been
// split and the field count checked by ExecuteInstruction.
#include "engine/instruction_cells.h"

namespace quill {

void ListClear(const Cells& c, WorkingLists& lists);
void ListCopy(const Cells& c, WorkingLists& lists);
void AndList(const Cells& c, WorkingLists& lists);
void XorList(const Cells& c, WorkingLists& lists);
void SelectList(const Cells& c, WorkingLists& lists);
void RemoveList(const Cells& c, WorkingLists& lists);
void AddLeft(const Cells& c, WorkingLists& lists);
void KillLeft(const Cells& c, WorkingLists& lists);
void AddRight(const Cells& c, WorkingLists& lists);
void KillRight(const Cells& c, WorkingLists& lists);
void AddMainName(const Cells& c, WorkingLists& lists);
void AddExeName(const Cells& c, WorkingLists& lists);
void KillMainName(const Cells& c, WorkingLists& lists);
void KillExeName(const Cells& c, WorkingLists& lists);

}  // namespace quill
