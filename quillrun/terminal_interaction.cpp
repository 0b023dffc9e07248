/*
 * Writes messages to stderr, or appends them to a buffer when one was given, and answers questions
 * at once instead of waiting: No, or an empty string.
 */
#include "quillrun/terminal_interaction.h"

#include <cstdio>

namespace quill {

// The messages' CR LF line breaks become the terminal's.
std::string TerminalInteraction::Lines(const Message& message) const {
  const std::string text = message.In(language_);
  std::string out = "Quillrun: ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR right before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Trailing breaks were removed above, so the text ends in exactly one.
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
  Put(Lines(prompt));
  return {};
}

void TerminalLockNotice::Waiting(const std::string& path) {
  out_.ShowMessage(Message(MessageId::LockWaiting, path, kLockWaitSeconds));
}

}  // namespace quill
