/*
 * Turns the text lines of a folder's program into opcodes and argument texts, tidies lines for
 * display, and reads single arguments back out of the stored text. CompileProgram and
 * FormatCodeLine both cut a line at its first blank, but the first refuses an unknown instruction
 * while the second accepts whatever is typed. ArgumentField, QuotedText and ReadNumber serve as
 * steps: pick a field by its commas, then take its quoted part or its number. No state is kept
 * between calls, and bad arguments are reported by raising errors.
 */
#include "engine/code_text.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/interaction.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

// The blanks of code lines: the space and the ideographic space.
constexpr unsigned kCodeBlanks = kIdeographicBlank;
// Gives the length in bytes of the blank at i, or 0 for none, so callers can use it both as a test
// and as the distance to skip.
std::size_t BlankAt(std::string_view text, std::size_t i) { return BlankLengthAt(text, i, kCodeBlanks); }

// A code line cut at its first blank into the instruction word and the
// trimmed argument text; without a blank the word is the whole line.
struct SplitLine {
  // Both views point into the line passed in, which must outlive them.
  std::string_view word;
  std::string_view arguments;
  bool hadBlank;
};
// Callers trim the line first, since a leading blank would give an empty word.
SplitLine SplitAtFirstBlank(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (std::size_t n = BlankAt(line, i)) return {line.substr(0, i), TrimView(line.substr(i + n)), true};
  }
  return {line, {}, false};
}

// Every comma separates fields, also inside quotes.
std::vector<std::string_view> SplitFields(std::string_view text) {
  // There is always one field more than there are commas: "a,,b" gives three, the middle one
  // empty, and an empty text gives one empty field.
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  for (std::size_t comma; (comma = text.find(',', from)) != std::string_view::npos; from = comma + 1)
    fields.push_back(text.substr(from, comma - from));
  fields.push_back(text.substr(from));
  return fields;
}

// Fields trimmed and joined by ", "; a text whose commas cannot be counted is
// left as it is, since the formatter never refuses a line.
std::string NormaliseArguments(std::string_view arguments) {
  try {
    // Called only for its overflow error; the count itself is not used.
    CountCommas(arguments);
  } catch (const QuillError&) {
    return std::string(arguments);
  }
  std::string joined;
  bool first = true;
  for (std::string_view field : SplitFields(arguments)) {
    if (!first) joined += ", ";
    joined += TrimView(field);
    first = false;
  }
  // Empty outer fields leave a blank at the edge: "1," is joined as "1, " and trimmed back to
  // "1,".
  return std::string(TrimView(joined));
}

std::string Capitalised(std::string_view word) {
  std::string text = AsciiLower(word);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The instruction word as an opcode number: a decimal integer with an
// optional sign. nullopt when the word is not such a number; -1 when it is
// one that names no opcode (negative, above 255 or beyond 32 bits).
std::optional<int> OpcodeNumber(std::string_view word) {
  std::string_view digits = word;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Checked before ReadNumber, which would also accept a fraction: "1.5" is thus no number here
  // and gets looked up as a name.
  for (char c : digits)
    if (!IsDigit(c)) return std::nullopt;
  std::optional<std::int32_t> value;
  try {
    value = ReadNumber(word);
  } catch (const QuillError&) {
    return -1;
  }
  // At least one digit is certain by now, so value is set. "255" gives 255 and "256" gives -1.
  return *value < 0 || *value > std::numeric_limits<std::uint8_t>::max() ? -1 : *value;
}

}  // namespace

std::string_view TrimView(std::string_view text) { return TrimBlanks(text, kCodeBlanks); }
std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// The count must fit one byte: 255 commas pass, the 256th raises Overflow.
std::uint8_t CountCommas(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (c == ',' && ++count > std::numeric_limits<std::uint8_t>::max()) ThrowOverflow();
  return static_cast<std::uint8_t>(count);
}

// Fields count from 1, and 0 also means the first. Field 2 of 1, "*.tmp" is "*.tmp" with its
// quotes; a field beyond the last comma raises InvalidArgument.
std::string ArgumentField(std::string_view text, int n) {
  if (n < 0) ThrowInvalidArgument();
  if (n == 0) n = 1;
  std::size_t from = 0;
  for (int skipped = 1; skipped < n; ++skipped) {
    const std::size_t comma = text.find(',', from);
    if (comma == std::string_view::npos) ThrowInvalidArgument();
    from = comma + 1;
  }
  const std::size_t comma = text.find(',', from);
  return Trim(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
}

// Takes what lies between the first two quotes, blanks included, and ignores the rest of the
// field. Two adjacent quotes give an empty string; fewer than two quotes raise InvalidArgument.
std::string QuotedText(std::string_view field) {
  const std::size_t open = field.find('"');
  if (open == std::string_view::npos) ThrowInvalidArgument();
  const std::size_t close = field.find('"', open + 1);
  if (close == std::string_view::npos) ThrowInvalidArgument();
  return std::string(field.substr(open + 1, close - open - 1));
}

// nullopt means the field is not a number, while a number outside 32 bits raises Overflow. Digits
// may be missing on one side of the point but not on both: ".5" is read, "." is not.
std::optional<std::int32_t> ReadNumber(std::string_view field) {
  std::string_view text = TrimView(field);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole)
    if (!IsDigit(c)) return std::nullopt;
  for (char c : fraction)
    if (!IsDigit(c)) return std::nullopt;

  // Exact decimal arithmetic, capped just above the 32-bit range, so that long
  // digit runs neither wrap nor lose the halfway case to binary rounding.
  constexpr std::int64_t kCap = std::int64_t{1} << 32;
  std::int64_t magnitude = 0;
  for (char c : whole) {
    magnitude = magnitude * 10 + (c - '0');
    // Tested after every digit, so magnitude is at most 2^32 before the next multiplication and
    // cannot wrap in 64 bits.
    if (magnitude > kCap) ThrowOverflow();
  }
  if (!fraction.empty()) {
    const int first = fraction[0] - '0';
    const bool restNonZero = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
    // Halves round to the even neighbour: "2.5" gives 2, "3.5" gives 4, but "2.51" gives 3. The
    // sign is applied afterwards, so "-2.5" gives -2.
    if (first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1))) ++magnitude;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Tested after rounding and sign, as both matter at the edges: "2147483647.5" rounds up out of
  // range, while "-2147483648" still fits.
  if (value < INT32_MIN || value > INT32_MAX) ThrowOverflow();
  return static_cast<std::int32_t>(value);
}

std::string FormatCodeLine(std::string_view line) {
  const std::string_view text = TrimView(line);
  std::string_view word;
  std::string arguments;
  if (!text.empty() && text[0] == '\'') {
    word = text.substr(0, 1);
    arguments = Trim(text.substr(1));  // a comment's text is never split
  } else {
    const SplitLine split = SplitAtFirstBlank(text);
    if (split.hadBlank) {
      word = split.word;
      arguments = NormaliseArguments(split.arguments);
    } else {
      // A line without a blank takes the argument path whole, so its letter case stays as typed.
      arguments = NormaliseArguments(text);
    }
  }
  const std::int16_t opcode = OpcodeFromName(word);
  const std::string canonical =
      opcode < 0 ? Capitalised(word) : OpcodeName(static_cast<std::uint8_t>(opcode));
  // The trim removes the joining blank when either part is empty.
  return Trim(canonical + " " + arguments);
}

// Stops at the first refused line, shows it to the user and puts its 0-based index in refused. The
// record is returned even then, holding only the lines before it, so callers must look at refused
// before storing it.
FolderCode CompileProgram(const std::string& folder, std::int16_t subfolderFiles,
                          std::int16_t deleteSubfolders, std::int16_t ignoreUserProtection,
                          std::int16_t ignoreSystemProtection,
                          const std::optional<std::vector<std::string>>& lines, Interaction& ui,
                          std::optional<std::size_t>* refused) {
  if (refused) refused->reset();
  FolderCode record;
  record.path = folder;
  if (!record.path.empty() && record.path.back() == '/') record.path.pop_back();  // "/" becomes ""
  record.subfolderFiles = subfolderFiles;
  record.deleteSubfolders = deleteSubfolders;
  record.ignoreUserProtection = ignoreUserProtection;
  record.ignoreSystemProtection = ignoreSystemProtection;
  record.updated = NowOleDate();
  // No lines at all leaves both lists empty, unlike an empty list of lines, which still gets entry
  // 0.
  if (!lines) return record;

  // Entry 0 stays unused as opcode 0 with empty text, so line k of the input lands in entry k + 1.
  record.opcodes.assign(lines->size() + 1, 0);
  record.arguments.assign(lines->size() + 1, std::string());
  for (std::size_t k = 0; k < lines->size(); ++k) {
    const std::string_view line = TrimView((*lines)[k]);
    const SplitLine split = SplitAtFirstBlank(line);
    const std::optional<int> number = OpcodeNumber(split.word);
    // A numeric word is never tried as a name: "300" becomes -1 and is refused.
    const int opcode = number ? *number : OpcodeFromName(split.word);
    if (opcode < 0) {
      ui.ShowMessage(Paragraphs({Message::Data(std::string(line)), Message(MessageId::CodeRefused)}));
      if (refused) *refused = k;
      break;
    }
    record.opcodes[k + 1] = static_cast<std::uint8_t>(opcode);
    record.arguments[k + 1] = std::string(split.arguments);
  }
  return record;
}

}  // namespace quill
