#pragma once
// Character steps over the store's UTF-8 text, so that the old text formats
// are read a character at a time as they were written.
#include <cstddef>
#include <string_view>

namespace quill {

// Bytes of the character that starts at pos (1 for a byte that does not
// begin a well-formed sequence; 0 at the end).
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (n == 1 || pos + n > text.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  return n;
}

// Bytes taken by the first count characters of text (fewer when it is shorter).
inline std::size_t CharsPrefixLength(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count && pos < text.size(); ++i) pos += CharLength(text, pos);
  return pos;
}

}  // namespace quill
