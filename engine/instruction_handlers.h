#pragma once
// Every instruction's handler, declared from its row of the instruction
// table. Each runs after ExecuteInstruction has split the cells and checked
// the field count; a handler whose other checks fail changes nothing.
#include "engine/instruction_cells.h"
#include "engine/instruction_table.h"

namespace quill {

#define QUILL_DECLARE_HANDLER(Name, ...) void Name(const Cells& c, WorkingLists& lists, const InstructionScope& scope);
QUILL_INSTRUCTIONS(QUILL_DECLARE_HANDLER)
#undef QUILL_DECLARE_HANDLER

}  // namespace quill
