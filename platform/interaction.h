#pragma once
// Every text the core shows to the user, and every answer it asks for, goes
// through this interface as a message of the table (with its data), so that
// each side shows it in its own language: the programs implement it with Qt,
// the terminal with stderr, tests with a scripted fake that records each text.
#include <string>

#include "platform/message.h"

namespace quill {

enum class MessageIcon { None, Stop };

class Interaction {
 public:
  virtual ~Interaction() = default;
  // A modal message box with the program's title and an OK button.
  virtual void ShowMessage(const Message& text) = 0;
  // A modal Yes/No question; true for Yes.
  virtual bool AskYesNo(const Message& text, MessageIcon icon = MessageIcon::None) = 0;
  // A modal input box; the empty text when cancelled. The default text is data.
  virtual std::string InputBox(const Message& prompt, const std::string& defaultText) = 0;
  // The folder picker titled MessageId::PickFolder: the chosen path without
  // a trailing "/" (except "/"), or the one-character NUL text when cancelled.
  virtual std::string PickFolder() = 0;
};

// The picker's "no folder" value.
inline std::string NoFolderPicked() { return std::string(1, '\0'); }

}  // namespace quill
