#include "settings/folder_text_compiler.h"

#include <algorithm>
#include <string_view>

#include "engine/instruction_table.h"
#include "platform/file_listing.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

std::string_view PopChar(std::string_view& s) {
  const std::size_t n = CharLength(s, 0);
  const std::string_view c = s.substr(0, n);
  s.remove_prefix(n);
  return c;
}

// Reads the condition chain after a term's ":" (as in date>30:size<100:), one
// slot per condition, each filtering list 2. A number not closed by ":" ends
// at the ";" or the end of the text and still applies: a damaged text must
// never select more files than it names.
void ReadConditions(std::string_view& s, std::vector<CompiledSlot>& out) {
  for (;;) {
    CompiledSlot slot{0, std::string()};
    const std::size_t keywordLength = CharsPrefixLength(s, 4);
    const std::string keyword = AsciiLower(s.substr(0, keywordLength));
    s.remove_prefix(keywordLength);
    if (keyword == "date") slot.opcode = kSelectDate;
    else if (keyword == "size") slot.opcode = kSelectSize;

    const std::size_t colon = s.find(':');
    const std::size_t semicolon = s.find(';');
    const bool closed = colon != std::string_view::npos && colon < semicolon;
    const std::size_t end = closed ? colon : std::min(semicolon, s.size());
    if (end > 0 && s[0] == '>') slot.argument = "2," + std::string(s.substr(1, end - 1));
    else if (end > 0 && s[0] == '<') slot.argument = "2,," + std::string(s.substr(1, end - 1));
    s.remove_prefix(closed ? colon + 1 : end);
    if (keywordLength > 0 || end > 0) out.push_back(std::move(slot));
    // An unclosed condition, or an empty rest, holds no further condition.
    if (!closed || s.empty() || s[0] == '+' || s[0] == '-' || s[0] == ';') return;
  }
}

}  // namespace

std::vector<CompiledSlot> CompileFolderText(const std::string& text) {
  std::vector<CompiledSlot> out;
  const std::string signedText = "+" + text;  // the first term's sign
  std::string_view s = signedText;
  while (!s.empty()) {
    const std::string_view c = PopChar(s);
    if (c == "+" || c == "-") {
      const bool add = c == "+";
      PopChar(s);  // the opening double quote
      const std::size_t quote = s.find('"');
      const std::size_t take = quote == std::string_view::npos ? 0 : quote + 1;
      const std::string pattern = "\"" + std::string(s.substr(0, take));
      s.remove_prefix(take);
      if (s.empty() || s[0] != ':') {
        out.push_back({add ? kGetFile : kRemoveFile, "1," + pattern});
        continue;
      }
      s.remove_prefix(1);
      out.push_back({kListClear, "2"});
      out.push_back({kGetFile, "2," + pattern});
      ReadConditions(s, out);
      out.push_back({add ? kListCopy : kRemoveList, "1,2"});
    } else if (c == ";") {
      out.push_back({kDelete, "1"});
      break;  // whatever follows is ignored
    } else {
      PopChar(s);  // a stray character goes together with the next one
    }
  }
  return out;
}

}  // namespace quill
