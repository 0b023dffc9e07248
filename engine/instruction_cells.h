#pragma once
// The ten argument cells of one instruction and the checks the instructions
// make on them before they act.
#include <array>
#include <cstdint>
#include <string>

#include "engine/interpreter.h"

namespace quill {

struct Cell {
  bool isNumber = false;
  std::int32_t number = 0;
  std::string text;  // when not a number

  bool IsEmpty() const { return !isNumber && text.empty(); }
  // A list number: any number up to 5 (below 1 fails only when the list is touched).
  bool IsList() const { return isNumber && number <= 5; }
  // A bound of the date and size filters: a number or left empty.
  bool IsBound() const { return isNumber || text.empty(); }
};

struct Cells {
  std::array<Cell, 10> cell;
  int fields = 0;  // commas + 1

  const Cell& operator[](int k) const { return cell[static_cast<std::size_t>(k)]; }
};

// Splits an argument text into cells. Raises OutOfRange beyond ten fields and
// Overflow for a number outside 32 bits or more than 255 commas.
Cells SplitArguments(const std::string& argumentText);

// Working list n (1..5); OutOfRange for a number below 1.
WorkingList& TouchList(WorkingLists& lists, std::int32_t n);

// The text between the first two double quotes of a text cell; InvalidArgument without them.
std::string QuotedCell(const Cell& cell);

}  // namespace quill
