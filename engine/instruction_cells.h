#pragma once
// The ten argument cells of one instruction, what else its handler may
// reach, and the checks the instructions make on their cells before they act.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/result_list.h"
#include "engine/working_list.h"

namespace quill {

class FirstSeenStore;
class FolderWalk;

// An argument text holds at most this many fields.
inline constexpr std::size_t kCellCount = 10;
// A list number: any number up to this (below 1 fails only when the list is touched).
inline constexpr std::int32_t kLastList = static_cast<std::int32_t>(std::tuple_size_v<WorkingLists>);

struct Cell {
  bool isNumber = false;
  std::int32_t number = 0;
  std::string text;  // when not a number

  bool IsEmpty() const { return !isNumber && text.empty(); }
  bool IsList() const { return isNumber && number <= kLastList; }
  // A bound of the date and size filters: a number or left empty.
  bool IsBound() const { return isNumber || text.empty(); }
};

struct Cells {
  std::array<Cell, kCellCount> cell;
  int fields = 0;  // commas + 1

  const Cell& operator[](int k) const { return cell[static_cast<std::size_t>(k)]; }
};

// What an instruction reaches beyond its cells and the working lists.
struct InstructionScope {
  const std::string& folder;  // the target folder, ending in "/"
  ResultSink& result;         // Delete's entries
  FirstSeenStore& firstSeen;  // SelectDateI and RemoveDateI
  FolderWalk& walk;           // every listing and stat, from the configured folder's descriptor
};

// Splits an argument text into cells. Raises OutOfRange beyond ten fields and
// Overflow for a number outside 32 bits or more than 255 commas.
Cells SplitArguments(const std::string& argumentText);

// Working list n (1..5); OutOfRange for a number below 1.
WorkingList& TouchList(WorkingLists& lists, std::int32_t n);

// The text between the first two double quotes of a text cell; InvalidArgument without them.
std::string QuotedCell(const Cell& cell);

}  // namespace quill
