#include "support/scripted_interaction.h"

#include <gtest/gtest.h>

namespace quill::testing {

void ScriptedInteraction::ShowMessage(const std::string& text) { shown_.push_back({Shown::Message, text}); }

bool ScriptedInteraction::AskYesNo(const std::string& text, MessageIcon icon) {
  shown_.push_back({Shown::Question, text});
  icons_.push_back(icon);
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return false;
  }
  bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::string ScriptedInteraction::InputBox(const std::string& prompt, const std::string& defaultText) {
  shown_.push_back({Shown::Input, prompt});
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
  shown_.push_back({Shown::Picker, "フォルダを選択してください"});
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
