#pragma once
// The interaction fake: records every text shown, in order (rendered in
// Japanese unless RecordIn chooses English, and as the message itself), and
// answers questions, input boxes and the folder picker from queues. An
// unexpected question (empty queue) fails the test.
#include <deque>
#include <string>
#include <vector>

#include "platform/interaction.h"

namespace quill::testing {

class ScriptedInteraction : public Interaction {
 public:
  struct Shown {
    enum Kind { Message, Question, Input, Picker } kind;
    std::string text;
    bool operator==(const Shown&) const = default;
  };

  void ShowMessage(const Message& text) override;
  bool AskYesNo(const Message& text, MessageIcon icon = MessageIcon::None) override;
  std::string InputBox(const Message& prompt, const std::string& defaultText) override;
  std::string PickFolder() override;

  ScriptedInteraction& AnswerYes() { answers_.push_back(true); return *this; }
  ScriptedInteraction& AnswerNo() { answers_.push_back(false); return *this; }
  ScriptedInteraction& Type(std::string text) { inputs_.push_back(std::move(text)); return *this; }
  ScriptedInteraction& Pick(std::string path) { picks_.push_back(std::move(path)); return *this; }

  // The language the texts are recorded in; the messages are kept either way.
  ScriptedInteraction& RecordIn(Language language) { language_ = language; return *this; }

  const std::vector<Shown>& shown() const { return shown_; }
  // The messages of ShowMessage, AskYesNo and InputBox, in order.
  const std::vector<Message>& messages() const { return messages_; }
  // The texts alone, in order.
  std::vector<std::string> texts() const;
  // Default texts offered by the input boxes, in order.
  const std::vector<std::string>& inputDefaults() const { return inputDefaults_; }
  const std::vector<MessageIcon>& questionIcons() const { return icons_; }
  void Clear() { shown_.clear(); messages_.clear(); inputDefaults_.clear(); icons_.clear(); }
  bool Exhausted() const { return answers_.empty() && inputs_.empty() && picks_.empty(); }

 private:
  std::string Record(Shown::Kind kind, const Message& text);

  Language language_ = Language::Japanese;
  std::vector<Shown> shown_;
  std::vector<Message> messages_;
  std::vector<std::string> inputDefaults_;
  std::vector<MessageIcon> icons_;
  std::deque<bool> answers_;
  std::deque<std::string> inputs_;
  std::deque<std::string> picks_;
};

}  // namespace quill::testing
