/*
 * Works on bytes, not decoded characters: blanks are matched as byte patterns, and percent escapes
 * stand for single bytes, so decoded text need not be valid UTF-8.
 */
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
  // Near the end substr yields fewer than three bytes, which simply compare unequal.
  if ((kinds & kIdeographicBlank) && text.substr(pos, kIdeographicSpace.size()) == kIdeographicSpace)
    return kIdeographicSpace.size();
  return 0;
}

std::string_view TrimBlanks(std::string_view text, unsigned kinds) {
  while (std::size_t n = BlankLengthAt(text, 0, kinds)) text.remove_prefix(n);
  // BlankLengthAt only looks forward from a position, so the end is matched by its last bytes
  // instead.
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

std::optional<std::string> PercentDecoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside text: "%4" has size 2, and 0 + 2 >= 2 refuses it, while "%41"
    // passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[i + 1]), low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%4a" gives 4 * 16 + 10 = 74, the byte "J".
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string PercentEncoded(std::string_view text, bool (*kept)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up keep the table index in 0..15: 0xE3 gives 14 and 3, "%E3".
  for (unsigned char c : text) {
    if (kept(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace quill
