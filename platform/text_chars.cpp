#include "platform/text_chars.h"

namespace quill {

namespace {
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000 in UTF-8
}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLowerChar(c);
  return out;
}

std::size_t BlankLengthAt(std::string_view text, std::size_t pos, unsigned kinds) {
  if (pos >= text.size()) return 0;
  if (text[pos] == ' ' || ((kinds & kTabBlank) && text[pos] == '\t')) return 1;
  if ((kinds & kIdeographicBlank) && text.substr(pos, kIdeographicSpace.size()) == kIdeographicSpace)
    return kIdeographicSpace.size();
  return 0;
}

std::string_view TrimBlanks(std::string_view text, unsigned kinds) {
  while (std::size_t n = BlankLengthAt(text, 0, kinds)) text.remove_prefix(n);
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || ((kinds & kTabBlank) && text.back() == '\t'))) {
      text.remove_suffix(1);
    } else if ((kinds & kIdeographicBlank) && text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      return text;
    }
  }
}

}  // namespace quill
