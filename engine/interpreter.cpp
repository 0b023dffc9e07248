#include "engine/interpreter.h"

#include <algorithm>
#include <optional>

#include "engine/code_text.h"
#include "engine/instruction_cells.h"
#include "engine/instruction_table.h"
#include "engine/subfolders.h"
#include "platform/errors.h"
#include "platform/path_rules.h"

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

namespace {

// The walk every listing and stat goes through: the caller's, or one of the
// target folder opened for this call alone.
class WalkInUse {
 public:
  WalkInUse(RunEnvironment& env, const std::string& folder) : env_{env.firstSeen, env.walk} {
    if (env_.walk != nullptr) return;
    tree_.emplace(folder);
    walk_.emplace(*tree_);
    env_.walk = &*walk_;
  }
  RunEnvironment& env() { return env_; }
  FolderWalk& walk() { return *env_.walk; }

 private:
  RunEnvironment env_;
  std::optional<SafeTree> tree_;
  std::optional<FolderWalk> walk_;
};

}  // namespace

void ExecuteInstruction(std::uint8_t opcode, const std::string& argumentText, WorkingLists& lists,
                        ResultSink& result, const std::string& folder, RunEnvironment& env) {
  const std::string target = WithTrailingSlash(folder);
  // Every instruction splits its arguments first, so a comment of more than
  // ten fields fails like any other line.
  const Cells c = SplitArguments(argumentText);
  const InstructionInfo* info = FindInstruction(opcode);
  if (info == nullptr) return;  // unassigned: does nothing
  if (c.fields < info->minFields || c.fields > info->maxFields) return;
  WalkInUse walk(env, target);
  info->handler(c, lists, InstructionScope{target, result, env.firstSeen, walk.walk()});
}

void RunProgram(const FolderCode& record, WorkingLists& lists, ResultSink& result,
                const std::string& folder, ProgressDisplay* progress, RunEnvironment& env) {
  result.Clear();
  const bool subfolderFiles = record.subfolderFiles != kFalse;
  const bool deleteSubfolders = record.deleteSubfolders != kFalse;
  WalkInUse walk(env, folder);

  const std::size_t slots = std::min(record.opcodes.size(), record.arguments.size());
  auto runIn = [&](const std::string& target) {
    for (WorkingList& list : lists) list.Clear();
    for (std::size_t j = 1; j < slots; ++j) {
      if (progress != nullptr) progress->ShowProgress(OpcodeName(record.opcodes[j]) + " " + record.arguments[j]);
      ExecuteInstruction(record.opcodes[j], record.arguments[j], lists, result, target, walk.env());
    }
  };
  if (!subfolderFiles && !deleteSubfolders) return runIn(folder);
  // The subfolders are walked as the program runs: each folder is read once,
  // for its subfolders and its files alike.
  walk.walk().Walk(true, [&](const std::string& target, bool top) {
    if (top) return runIn(folder);
    if (subfolderFiles) runIn(target);
    if (deleteSubfolders) result.AddFolder(target);
  });
}

void RunProgram(const FolderCode& record, WorkingLists& lists, WorkingList& result,
                const std::string& folder, ProgressDisplay* progress, RunEnvironment& env) {
  WorkingListSink sink(result);
  RunProgram(record, lists, sink, folder, progress, env);
}

void ExecuteInstruction(std::uint8_t opcode, const std::string& argumentText, WorkingLists& lists,
                        WorkingList& result, const std::string& folder, RunEnvironment& env) {
  WorkingListSink sink(result);
  ExecuteInstruction(opcode, argumentText, lists, sink, folder, env);
}

}  // namespace quill
