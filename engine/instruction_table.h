#pragma once
// The instruction set, defined once. Every row of QUILL_INSTRUCTIONS is one
// instruction, X(Name, opcode, "spelling", minFields, maxFields): it gives
// the opcode kName, the handler Name and the row of kInstructionTable that
// ExecuteInstruction dispatches through. Adding an instruction is one row
// here and its handler in file_instructions.cpp or list_instructions.cpp.
//
// Field counts are exact, minFields..maxFields; arguments that do not fit
// change nothing. The comment of a row gives its fields and effect:
//   L      a working list: a number up to 5 (below 1 fails once touched)
//   "p"    a quoted wildcard pattern; "t" a quoted text (between the first
//          two double quotes of the field; without them the run fails)
//   n      a number
//   N[,M]  a lower bound N and an optional upper bound M, numbers or empty,
//          not both empty; ages are whole days, sizes bytes
//   F      the target folder, with its trailing "/"
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/working_list.h"

// clang-format off
#define QUILL_INSTRUCTIONS(X)                                                                     \
  /* Name     opcode   spelling       min max     fields    effect                          */  \
  X(GetFile,          1, "GetFile",      2, 2)   /* L, "p"    L += the files of F matching p  */  \
  X(SelectFile,       2, "SelectFile",   2, 2)   /* L, "p"    keep the entries matching p     */  \
  X(RemoveFile,       3, "RemoveFile",   2, 2)   /* L, "p"    drop the entries matching p     */  \
  X(SelectDate,       4, "SelectDate",   2, 3)   /* L, N[,M]  keep by modification age        */  \
  X(RemoveDate,       5, "RemoveDate",   2, 3)   /* L, N[,M]  drop by modification age        */  \
  X(SelectDateI,      6, "SelectDateI",  2, 3)   /* L, N[,M]  keep by first-seen age          */  \
  X(RemoveDateI,      7, "RemoveDateI",  2, 3)   /* L, N[,M]  drop by first-seen age          */  \
  X(SelectSize,       8, "SelectSize",   2, 3)   /* L, N[,M]  keep by size                    */  \
  X(RemoveSize,       9, "RemoveSize",   2, 3)   /* L, N[,M]  drop by size                    */  \
  X(ListClear,       11, "ListClear",    1, 1)   /* L         L := empty                      */  \
  X(ListCopy,        12, "ListCopy",     2, 2)   /* L1, L2    L1 += L2                        */  \
  X(AndList,         13, "AndList",      3, 3)   /* L1,L2,L3  L1 += L2 entries found in L3    */  \
  X(XorList,         14, "XorList",      3, 3)   /* L1,L2,L3  L1 += entries in one of L2, L3  */  \
  X(AddLeft,         16, "AddLeft",      2, 2)   /* L, "t"    every entry := t + entry        */  \
  X(KillLeft,        17, "KillLeft",     2, 2)   /* L, n      cut n characters in front       */  \
  X(AddRight,        18, "AddRight",     2, 2)   /* L, "t"    every entry := entry + t        */  \
  X(KillRight,       19, "KillRight",    2, 2)   /* L, n      cut n characters behind         */  \
  X(AddMainName,     20, "AddMainName",  2, 2)   /* L, "t"    every entry := t + "." + entry  */  \
  X(AddExeName,      21, "AddExeName",   2, 2)   /* L, "t"    every entry := entry + "." + t  */  \
  X(KillMainName,    22, "KillMainName", 1, 1)   /* L         keep what follows the last dot  */  \
  X(KillExeName,     23, "KillExeName",  1, 1)   /* L         cut at the last dot             */  \
  X(SelectList,      24, "SelectList",   2, 2)   /* L1, L2    keep the L1 entries found in L2 */  \
  X(RemoveList,      25, "RemoveList",   2, 2)   /* L1, L2    drop the L1 entries found in L2 */  \
  X(Delete,          32, "Delete",       1, 1)   /* L         result += F + every entry       */  \
  X(Comment,        128, "'",            1, 10)  /* any text  nothing                         */
// clang-format on

namespace quill {

struct Cells;
struct InstructionScope;

// Every opcode has the name of its row; any other byte is unassigned.
enum Opcode : std::uint8_t {
#define QUILL_OPCODE(Name, opcode, ...) k##Name = opcode,
  QUILL_INSTRUCTIONS(QUILL_OPCODE)
#undef QUILL_OPCODE
};

// One signature for every instruction: its split argument cells, the five
// working lists, and the folder, result list and store it may reach.
using InstructionHandler = void (*)(const Cells& c, WorkingLists& lists, const InstructionScope& scope);

struct InstructionInfo {
  std::uint8_t opcode;
  std::string_view name;
  std::uint8_t minFields;
  std::uint8_t maxFields;
  InstructionHandler handler;
};

#define QUILL_COUNT_ROW(...) +1
inline constexpr std::size_t kInstructionCount = 0 QUILL_INSTRUCTIONS(QUILL_COUNT_ROW);
#undef QUILL_COUNT_ROW

extern const std::array<InstructionInfo, kInstructionCount> kInstructionTable;

// nullptr for an unassigned opcode.
const InstructionInfo* FindInstruction(std::uint8_t opcode);

// The name of the opcode; the one-character NUL text when unassigned.
std::string OpcodeName(std::uint8_t opcode);
// The opcode whose name equals word, both lower-cased; -1 when none. Numbers
// are not read ("4" gives -1).
std::int16_t OpcodeFromName(std::string_view word);

}  // namespace quill
