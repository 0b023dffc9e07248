#include "engine/instruction_table.h"

#include "platform/file_listing.h"

namespace quill {

const std::array<InstructionInfo, 25> kInstructionTable{{
    {kGetFile, "GetFile", 2, 2},
    {kSelectFile, "SelectFile", 2, 2},
    {kRemoveFile, "RemoveFile", 2, 2},
    {kSelectDate, "SelectDate", 2, 3},
    {kRemoveDate, "RemoveDate", 2, 3},
    {kSelectDateI, "SelectDateI", 2, 3},
    {kRemoveDateI, "RemoveDateI", 2, 3},
    {kSelectSize, "SelectSize", 2, 3},
    {kRemoveSize, "RemoveSize", 2, 3},
    {kListClear, "ListClear", 1, 1},
    {kListCopy, "ListCopy", 2, 2},
    {kAndList, "AndList", 3, 3},
    {kXorList, "XorList", 3, 3},
    {kAddLeft, "AddLeft", 2, 2},
    {kKillLeft, "KillLeft", 2, 2},
    {kAddRight, "AddRight", 2, 2},
    {kKillRight, "KillRight", 2, 2},
    {kAddMainName, "AddMainName", 2, 2},
    {kAddExeName, "AddExeName", 2, 2},
    {kKillMainName, "KillMainName", 1, 1},
    {kKillExeName, "KillExeName", 1, 1},
    {kSelectList, "SelectList", 2, 2},
    {kRemoveList, "RemoveList", 2, 2},
    {kDelete, "Delete", 1, 1},
    {kComment, "'", 1, 10},
}};

const InstructionInfo* FindInstruction(std::uint8_t opcode) {
  for (const InstructionInfo& info : kInstructionTable)
    if (info.opcode == opcode) return &info;
  return nullptr;
}

std::string OpcodeName(std::uint8_t opcode) {
  const InstructionInfo* info = FindInstruction(opcode);
  return info ? std::string(info->name) : std::string(1, '\0');
}

std::int16_t OpcodeFromName(std::string_view word) {
  // Only assigned rows are searched, so no word (not even a NUL) names an
  // unassigned opcode; the table is in ascending opcode order.
  const std::string lowered = AsciiLower(word);
  for (const InstructionInfo& info : kInstructionTable)
    if (AsciiLower(info.name) == lowered) return info.opcode;
  return -1;
}

}  // namespace quill
