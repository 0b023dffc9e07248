#include "engine/interpreter.h"

#include <algorithm>

#include "engine/code_text.h"
#include "engine/instruction_cells.h"
#include "engine/instruction_table.h"
#include "engine/subfolders.h"
#include "platform/program_directory.h"
#include "platform/errors.h"

namespace quill {

Cells SplitArguments(const std::string& argumentText) {
  Cells cells;
  const int fields = CountCommas(argumentText) + 1;
  const int kept = std::min(fields, static_cast<int>(cells.cell.size()));
  cells.fields = fields;
  // The fields that have a cell are read in order first, so an overflowing
  // number among them fails before an eleventh field does.
  for (int k = 0; k < kept; ++k) {
    std::string field = ArgumentField(argumentText, k + 1);
    Cell& cell = cells.cell[static_cast<std::size_t>(k)];
    if (auto number = ReadNumber(field)) {
      cell.isNumber = true;
      cell.number = *number;
    } else {
      cell.text = std::move(field);
    }
  }
  if (fields > kept) ThrowOutOfRange();
  return cells;
}

WorkingList& TouchList(WorkingLists& lists, std::int32_t n) {
  if (n < 1 || n > kLastList) ThrowOutOfRange();
  return lists[static_cast<std::size_t>(n - 1)];
}

std::string QuotedCell(const Cell& cell) { return QuotedText(cell.text); }

void ExecuteInstruction(std::uint8_t opcode, const std::string& argumentText, WorkingLists& lists,
                        WorkingList& result, const std::string& folder, RunEnvironment& env) {
  const std::string target = WithTrailingSlash(folder);
  // Every instruction splits its arguments first, so a comment of more than
  // ten fields fails like any other line.
  const Cells c = SplitArguments(argumentText);
  const InstructionInfo* info = FindInstruction(opcode);
  if (info == nullptr) return;  // unassigned: does nothing
  if (c.fields < info->minFields || c.fields > info->maxFields) return;
  info->handler(c, lists, InstructionScope{target, result, env.firstSeen});
}

void RunProgram(const FolderCode& record, WorkingLists& lists, WorkingList& result,
                const std::string& folder, ProgressDisplay* progress, RunEnvironment& env) {
  result.Clear();
  const bool subfolderFiles = record.subfolderFiles != kFalse;
  const bool deleteSubfolders = record.deleteSubfolders != kFalse;
  std::vector<std::string> subfolders;
  if (subfolderFiles || deleteSubfolders) subfolders = ListSubfolders(folder);

  const std::size_t slots = std::min(record.opcodes.size(), record.arguments.size());
  for (std::size_t i = 0; i <= subfolders.size(); ++i) {
    for (WorkingList& list : lists) list.Clear();
    const std::string& target = i == 0 ? folder : subfolders[i - 1];
    if (i == 0 || subfolderFiles) {
      for (std::size_t j = 1; j < slots; ++j) {
        if (progress != nullptr) {
          progress->ShowProgress(OpcodeName(record.opcodes[j]) + " " + record.arguments[j]);
        }
        ExecuteInstruction(record.opcodes[j], record.arguments[j], lists, result, target, env);
      }
    }
    if (i > 0 && deleteSubfolders) result.Append(target);
  }
}

}  // namespace quill
