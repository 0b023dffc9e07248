// Messages without a window: a name they carry reaches the terminal escaped,
// their line breaks as the terminal's.
#include "run/terminal_interaction.h"

#include <gtest/gtest.h>

#include "platform/message.h"

namespace quill {
namespace {

TEST(TerminalInteraction, ShowsANameAsAnyNameIsShownAndKeepsTheLineBreaks) {
  std::string err;
  TerminalInteraction ui(Language::English, &err);
  // As the dry run repeats a folder's error: the folder's path with the log's text.
  ui.ShowMessage(Message::Data("/tmp/\x1b]0;owned\x07\xc2\x9b" "2J\xe2\x80\xae" "x: error\r\nsecond line"));
  EXPECT_EQ(err, "Quillrun: /tmp/\\x1B]0;owned\\x07\\xC2\\x9B2J\\xE2\\x80\\xAEx: error\nsecond line\n");
}

}  // namespace
}  // namespace quill
