#pragma once
// The one character rule of the system, ASCII case and blanks. A character is one
// well-formed UTF-8 sequence (no overlong form, no surrogate, nothing above
// U+10FFFF); any other byte is a character of its own. The listings' "?", the
// pattern match, KillLeft/KillRight and the old text formats all step by it,
// so a name is cut into the same characters wherever it is read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// What DecodeChar returns for a byte that starts no well-formed sequence:
// kStrayByte + the byte, above every code point, so it sorts after them.
inline constexpr std::uint32_t kStrayByte = 0x110000;

// The character that starts at pos (pos < text.size()), as a code point or
// a stray byte; pos moves past it.
inline std::uint32_t DecodeChar(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  std::uint32_t value = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  }
  if (length != 0 && text.size() - pos >= length) {
    bool valid = true;
    for (std::size_t k = 1; k < length && valid; ++k) {
      const auto next = static_cast<unsigned char>(text[pos + k]);
      valid = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    if (valid && value >= least && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
      pos += length;
      return value;
    }
  }
  ++pos;
  return kStrayByte + lead;
}

// Bytes of the character that starts at pos (0 at the end).
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  std::size_t next = pos;
  DecodeChar(text, next);
  return next - pos;
}

// Bytes taken by the first count characters of text (fewer when it is shorter).
inline std::size_t CharsPrefixLength(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count && pos < text.size(); ++i) pos += CharLength(text, pos);
  return pos;
}

// ASCII letters only: bytes of other characters are left as they are.
inline char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiLower(std::string_view text);

// Which characters count as blanks: the space always, and as each text
// format has it the tab and the ideographic space U+3000.
enum BlankKinds : unsigned {
  kSpaceOnly = 0,
  kTabBlank = 1,
  kIdeographicBlank = 2,
};
// Bytes of the blank that starts at pos (0 when there is none).
std::size_t BlankLengthAt(std::string_view text, std::size_t pos, unsigned kinds);
// text without the blanks at either end.
std::string_view TrimBlanks(std::string_view text, unsigned kinds);

// Text with "%XX" escapes (two hex digits, either case) turned back into its
// bytes, as a .trashinfo path and a bus address write them; nullopt for a
// "%" without two hex digits after it.
std::optional<std::string> PercentDecoded(std::string_view text);
// text with every byte that kept refuses written as "%XX" (upper-case hex).
std::string PercentEncoded(std::string_view text, bool (*kept)(unsigned char));

}  // namespace quill
