#pragma once
// Messages without a window (--no-window, --dry-run): each is one or more
// lines "Quillrun: ..." on stderr, in the language the environment chooses.
// Nobody is there to answer a question, so every question is answered No,
// which ends the start before anything is converted; the settings wait for a
// start with a window.
#include <string>

#include "platform/file_lock.h"
#include "platform/interaction.h"
#include "platform/language.h"

namespace quill {

class TerminalInteraction : public Interaction {
 public:
  // Into buffer when given, else straight to stderr.
  explicit TerminalInteraction(Language language, std::string* buffer = nullptr)
      : language_(language), buffer_(buffer) {}

  void ShowMessage(const Message& text) override;
  bool AskYesNo(const Message& text, MessageIcon icon) override;
  std::string InputBox(const Message& prompt, const std::string& defaultText) override;
  std::string PickFolder() override { return NoFolderPicked(); }

 private:
  void Put(const std::string& text);
  std::string Lines(const Message& text) const;
  Language language_;
  std::string* buffer_;
};

// Waits for locks without a window: one line on stderr as each wait begins.
class TerminalLockNotice : public LockWaitNotice {
 public:
  explicit TerminalLockNotice(Language language) : out_(language) {}
  void Waiting(const std::string& path) override;
  void WaitOver() override {}

 private:
  TerminalInteraction out_;
};

}  // namespace quill
