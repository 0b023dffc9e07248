#pragma once
// The instruction set, defined once: opcode, canonical name, field counts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

enum Opcode : std::uint8_t {
  kGetFile = 1, kSelectFile = 2, kRemoveFile = 3,
  kSelectDate = 4, kRemoveDate = 5, kSelectDateI = 6, kRemoveDateI = 7,
  kSelectSize = 8, kRemoveSize = 9,
  kListClear = 11, kListCopy = 12, kAndList = 13, kXorList = 14,
  kAddLeft = 16, kKillLeft = 17, kAddRight = 18, kKillRight = 19,
  kAddMainName = 20, kAddExeName = 21, kKillMainName = 22, kKillExeName = 23,
  kSelectList = 24, kRemoveList = 25,
  kDelete = 32,
  kComment = 128,
};

struct InstructionInfo {
  std::uint8_t opcode;
  std::string_view name;
  std::uint8_t minFields;  // exact field counts: minFields..maxFields
  std::uint8_t maxFields;  // the comment takes any number (10 cells at most)
};

extern const std::array<InstructionInfo, 25> kInstructionTable;

// nullptr for an unassigned opcode.
const InstructionInfo* FindInstruction(std::uint8_t opcode);

// The name of the opcode; the one-character NUL text when unassigned.
std::string OpcodeName(std::uint8_t opcode);
// The opcode whose name equals word, both lower-cased; -1 when none. Numbers
// are not read ("4" gives -1).
std::int16_t OpcodeFromName(std::string_view word);

}  // namespace quill
