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
  // Opcodes are tried from 1 upwards by their names, so the NUL text of an
  // unassigned opcode (as the editor shows a stored one) reads back as the
  // first unassigned code, which does nothing just the same.
  const std::string lowered = AsciiLower(word);
  for (int opcode = 1; opcode <= 255; ++opcode) {
    const InstructionInfo* info = FindInstruction(static_cast<std::uint8_t>(opcode));
    const std::string_view name = info ? info->name : std::string_view("\0", 1);
    if (AsciiLower(name) == lowered) return static_cast<std::int16_t>(opcode);
  }
  return -1;
}

}  // namespace quill
