/*
 * Plays the user for code that shows messages and asks questions. Calls are recorded before an
 * answer is taken from the front of the matching queue, so even an unexpected one appears in the
 * record.
 */
#include "support/scripted_interaction.h"

#include <gtest/gtest.h>

namespace quill::testing {

std::string ScriptedInteraction::Record(Shown::Kind kind, const Message& text) {
  messages_.push_back(text);
  shown_.push_back({kind, text.In(language_)});
  // Returned so that a failure can quote the text as rendered.
  return shown_.back().text;
}

void ScriptedInteraction::ShowMessage(const Message& text) { Record(Shown::Message, text); }

bool ScriptedInteraction::AskYesNo(const Message& message, MessageIcon icon) {
  const std::string text = Record(Shown::Question, message);
  icons_.push_back(icon);
  if (answers_.empty()) {
    // ADD_FAILURE does not stop the test, so the code under test goes on with a refusal.
    ADD_FAILURE() << "unexpected question: " << text;
    return false;
  }
  bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::string ScriptedInteraction::InputBox(const Message& message, const std::string& defaultText) {
  const std::string prompt = Record(Shown::Input, message);
  inputDefaults_.push_back(defaultText);
  if (inputs_.empty()) {
    ADD_FAILURE() << "unexpected input box: " << prompt;
    return std::string();
  }
  std::string text = inputs_.front();
  inputs_.pop_front();
  return text;
}

std::string ScriptedInteraction::PickFolder() {
  // Bypasses Record, so the picker appears in shown() and not in messages().
  shown_.push_back({Shown::Picker, Message(MessageId::PickFolder).In(language_)});
  if (picks_.empty()) {
    ADD_FAILURE() << "unexpected folder picker";
    return NoFolderPicked();
  }
  std::string path = picks_.front();
  picks_.pop_front();
  return path;
}

std::vector<std::string> ScriptedInteraction::texts() const {
  std::vector<std::string> out;
  for (const auto& s : shown_) out.push_back(s.text);
  return out;
}

}  // namespace quill::testing
