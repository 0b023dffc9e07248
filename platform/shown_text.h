#pragma once
// How a stored text (a path, a file name, a log's message) is shown on a
// terminal or in a row for scripts: byte for byte, except what could drive
// the terminal or break the row. The one home of that escaping.
#include <string>
#include <string_view>

namespace quill {

enum class TextForm {
  Line,  // text a person reads
  Row,   // a tab-separated field: also \\ \t \n \r as two characters
};

// Each byte of a control character is shown as \xNN: C0 controls and DEL,
// C1 controls (U+0080–U+009F, and the bytes 0x80–0x9F outside a UTF-8
// sequence, which a terminal not set to UTF-8 takes for them), and the
// bidirectional embeddings, overrides and isolates (U+202A–U+202E,
// U+2066–U+2069), which reorder what follows them on the screen. Any other
// character, and any other byte, is shown as it is.
std::string ShowText(std::string_view text, TextForm form);

}  // namespace quill
