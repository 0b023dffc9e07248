#pragma once
// The text form of code lines: splitting argument texts into fields, the
// canonical form the editor shows, and compiling rows into a FolderCode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/folder_code.h"

namespace quill {

class Interaction;

// Blanks that trimming removes: the ASCII space and the ideographic space.
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);  // the same, without a copy

// The number of commas; more than 255 raises the overflow error.
std::uint8_t CountCommas(std::string_view text);
// The n-th field (from 1; 0 means 1) without surrounding blanks; a field past
// the last raises InvalidArgument.
std::string ArgumentField(std::string_view text, int n);
// The text between the first and second double quote; InvalidArgument when
// there are fewer than two.
std::string QuotedText(std::string_view field);
// A decimal number as the language reads it, rounded half to even; nullopt
// for a text that is not a number. Raises Overflow outside 32 bits.
std::optional<std::int32_t> ReadNumber(std::string_view field);

// The canonical text form of any line; never refuses.
std::string FormatCodeLine(std::string_view line);

// Builds the record the editor saves or previews. lines == nullopt stands for
// "nothing instead of an array". A refused line shows the parser's message
// through ui and stops: its slot and those after it keep opcode 0, and
// *refused (when given) is set to its index in lines.
FolderCode CompileProgram(const std::string& folder, std::int16_t subfolderFiles,
                          std::int16_t deleteSubfolders, std::int16_t ignoreUserProtection,
                          std::int16_t ignoreSystemProtection,
                          const std::optional<std::vector<std::string>>& lines, Interaction& ui,
                          std::optional<std::size_t>* refused = nullptr);

}  // namespace quill
