/*
 * Makes a stored text fit to show, character by character: DecodeChar moves at past one, which is
 * then copied, escaped byte by byte, or, in a row, written as two characters.
 */
#include "platform/shown_text.h"

#include <cstdint>

#include "platform/text_chars.h"

namespace quill {

namespace {

bool DrivesTheTerminal(std::uint32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  if (c >= 0x80 && c <= 0x9F) return true;
  if (c >= kStrayByte + 0x80 && c <= kStrayByte + 0x9F) return true;
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void Escape(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : bytes) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

}  // namespace

std::string ShowText(std::string_view text, TextForm form) {
  const bool row = form == TextForm::Row;
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::uint32_t c = DecodeChar(text, at);
    // Doubled so that a backslash and "t" in the text stay distinct from an escaped tab.
    if (row && c == '\\') {
      out += "\\\\";
    } else if (row && c == '\t') {
      out += "\\t";
    } else if (row && c == '\n') {
      out += "\\n";
    } else if (row && c == '\r') {
      out += "\\r";
    } else if (DrivesTheTerminal(c)) {
      // The stored bytes are escaped, not the code point: U+202E becomes \xE2\x80\xAE.
      Escape(out, text.substr(start, at - start));
    } else {
      out.append(text, start, at - start);
    }
  }
  return out;
}

}  // namespace quill
