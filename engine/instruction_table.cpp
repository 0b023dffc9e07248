#include "engine/instruction_table.h"

#include <limits>

#include "engine/instruction_handlers.h"
#include "platform/file_listing.h"
#include "platform/text_chars.h"

namespace quill {

// The comment is a row like any other: its text is never read.
void Comment(const Cells&, WorkingLists&, const InstructionScope&) {}

constexpr std::array<InstructionInfo, kInstructionCount> kInstructionTable{{
#define QUILL_TABLE_ROW(Name, opcode, spelling, minFields, maxFields) {k##Name, spelling, minFields, maxFields, &Name},
    QUILL_INSTRUCTIONS(QUILL_TABLE_ROW)
#undef QUILL_TABLE_ROW
}};

namespace {

// The row of every byte, nullptr when unassigned. Building it checks the
// table: a row with opcode 0, a second row for one opcode, or a field count
// that no argument text can have stops the build.
constexpr std::size_t kOpcodeValues = std::size_t{std::numeric_limits<std::uint8_t>::max()} + 1;
constexpr std::array<const InstructionInfo*, kOpcodeValues> kRowOfOpcode = [] {
  std::array<const InstructionInfo*, kOpcodeValues> rows{};
  for (const InstructionInfo& info : kInstructionTable) {
    if (info.opcode == 0) throw "opcode 0 marks an empty slot";
    if (rows[info.opcode] != nullptr) throw "two rows for one opcode";
    if (info.minFields < 1 || info.minFields > info.maxFields || info.maxFields > kCellCount)
      throw "field counts outside 1..kCellCount";
    rows[info.opcode] = &info;
  }
  return rows;
}();

}  // namespace

const InstructionInfo* FindInstruction(std::uint8_t opcode) { return kRowOfOpcode[opcode]; }

std::string OpcodeName(std::uint8_t opcode) {
  const InstructionInfo* info = FindInstruction(opcode);
  return info ? std::string(info->name) : std::string(1, '\0');
}

std::int16_t OpcodeFromName(std::string_view word) {
  // Opcodes are tried from 1 upwards by their names, so the NUL text of an
  // unassigned opcode (as the editor shows a stored one) reads back as the
  // first unassigned code, which does nothing just the same.
  const std::string lowered = AsciiLower(word);
  for (int opcode = 1; opcode < static_cast<int>(kOpcodeValues); ++opcode) {
    const InstructionInfo* info = FindInstruction(static_cast<std::uint8_t>(opcode));
    const std::string_view name = info ? info->name : std::string_view("\0", 1);
    if (AsciiLower(name) == lowered) return static_cast<std::int16_t>(opcode);
  }
  return -1;
}

}  // namespace quill
