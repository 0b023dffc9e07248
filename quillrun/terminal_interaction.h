#pragma once
// Messages without a window (--no-window, --dry-run): each is one or more
// lines "Quillrun: ..." on stderr. Nobody is there to answer a question, so
// every question is answered No, which ends the start before anything is
// converted; the settings wait for a start with a window.
#include <string>

#include "platform/interaction.h"

namespace quill {

class TerminalInteraction : public Interaction {
 public:
  // Into buffer when given, else straight to stderr.
  explicit TerminalInteraction(std::string* buffer = nullptr) : buffer_(buffer) {}
  explicit TerminalInteraction(std::string& buffer) : buffer_(&buffer) {}

  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text, MessageIcon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& defaultText) override;
  std::string PickFolder() override { return NoFolderPicked(); }

 private:
  void Put(const std::string& text);
  std::string* buffer_;
};

}  // namespace quill
