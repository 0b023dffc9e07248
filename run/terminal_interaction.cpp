/*
 * Turns messages into text for stderr or a caller's buffer and answers questions without asking
 * anyone. Lines builds the text and Put alone writes it; messages, questions and input prompts
 * pass through both. The lock notice prints through a TerminalInteraction of its own.
 */
#include "run/terminal_interaction.h"

#include <cstdio>

#include "platform/shown_text.h"

namespace quill {

// The messages' CR LF line breaks become the terminal's; within a line, a
// name they carry is shown as any name is (platform/shown_text.h).
std::string TerminalInteraction::Lines(const Message& message) const {
  const std::string text = message.In(language_);
  std::string out = "Quillrun: ";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::size_t lineEnd = end;
    // Only a CR right before the LF or the text's end is dropped: "a\r\nb" gives "a" and "b". The
    // test against at keeps an empty line from looking back past its start.
    if (lineEnd > at && text[lineEnd - 1] == '\r') --lineEnd;
    out += ShowText(std::string_view(text).substr(at, lineEnd - at), TextForm::Line);
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out + "\n";
}

void TerminalInteraction::Put(const std::string& text) {
  if (buffer_) {
    *buffer_ += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void TerminalInteraction::ShowMessage(const Message& text) { Put(Lines(text)); }

bool TerminalInteraction::AskYesNo(const Message& text, MessageIcon) {
  Put(Lines(text) + "Quillrun: answered No: without a window nobody can answer; start Quillrun with a window once.\n");
  return false;
}

std::string TerminalInteraction::InputBox(const Message& prompt, const std::string&) {
  // The prompt is still printed, but the default text is ignored and the result is always empty.
  Put(Lines(prompt));
  return {};
}

void TerminalLockNotice::Waiting(const std::string& path) {
  out_.ShowMessage(Message(MessageId::LockWaiting, path, kLockWaitSeconds));
}

}  // namespace quill
