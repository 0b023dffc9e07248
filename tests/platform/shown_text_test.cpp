// A stored name as a terminal or a script's row receives it: every control
// and every reordering character escaped byte by byte, everything else as is.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include "support/named_row.h"

namespace quill {
namespace {

struct ShownRow : quilltest::NamedRow {
  std::string in, line, row;
};

class Shown : public ::testing::TestWithParam<ShownRow> {};

TEST_P(Shown, EscapesWhatCouldBreakARowOrDriveATerminal) {
  EXPECT_EQ(ShowText(GetParam().in, TextForm::Line), GetParam().line);
  EXPECT_EQ(ShowText(GetParam().in, TextForm::Row), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Shown,
    ::testing::Values(
        ShownRow{{"PlainUtf8AsIs"}, "ゴミ箱/a b.tmp", "ゴミ箱/a b.tmp", "ゴミ箱/a b.tmp"},
        ShownRow{{"TabAndNewline"}, "a\tb\nc\r", "a\\x09b\\x0Ac\\x0D", "a\\tb\\nc\\r"},
        ShownRow{{"Backslash"}, "a\\b", "a\\b", "a\\\\b"},
        ShownRow{{"TerminalEscape"}, "\x1b[2Jx", "\\x1B[2Jx", "\\x1B[2Jx"},
        ShownRow{{"DeleteAndNul"}, std::string("\x7f\0", 2), "\\x7F\\x00", "\\x7F\\x00"},
        // U+009B is CSI: with it a name could clear the screen or retitle the window.
        ShownRow{{"C1ControlCsi"}, "a\xc2\x9b" "2Jb", "a\\xC2\\x9B2Jb", "a\\xC2\\x9B2Jb"},
        ShownRow{{"C1ControlsAtBothEnds"}, "\xc2\x80x\xc2\x9f", "\\xC2\\x80x\\xC2\\x9F", "\\xC2\\x80x\\xC2\\x9F"},
        ShownRow{{"NoBreakSpaceIsNoControl"}, "a\xc2\xa0" "b", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        // A bare 0x9B is CSI to a terminal not set to UTF-8.
        ShownRow{{"C1ByteOutsideUtf8"}, "a\x9b" "b\xc2", "a\\x9Bb\xc2", "a\\x9Bb\xc2"},
        // "invoice_\u202Efdp.exe" shows as invoice_exe.pdf.
        ShownRow{{"RightToLeftOverride"}, "invoice_\xe2\x80\xae" "fdp.exe", "invoice_\\xE2\\x80\\xAEfdp.exe",
                 "invoice_\\xE2\\x80\\xAEfdp.exe"},
        ShownRow{{"EmbeddingsAndOverrides"}, "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                 "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD",
                 "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
        ShownRow{{"Isolates"}, "\xe2\x81\xa6x\xe2\x81\xa9", "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9",
                 "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
        ShownRow{{"NeighboursOfTheBidiControlsAsIs"}, "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                 "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        ShownRow{{"OtherInvalidBytesKept"}, "\xff\xfe", "\xff\xfe", "\xff\xfe"}),
    quilltest::RowName());

}  // namespace
}  // namespace quill
