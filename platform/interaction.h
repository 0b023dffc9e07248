#pragma once
// Every text the core shows to the user, and every answer it asks for, goes
// through this interface: the programs implement it with Qt, tests with a
// scripted fake that records each text.
#include <string>

namespace quill {

enum class MessageIcon { None, Stop };

class Interaction {
 public:
  virtual ~Interaction() = default;
  // A modal message box with the program's title and an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A modal Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text, MessageIcon icon = MessageIcon::None) = 0;
  // A modal input box; the empty text when cancelled.
  virtual std::string InputBox(const std::string& prompt, const std::string& defaultText) = 0;
  // The folder picker titled "フォルダを選択してください": the chosen path without
  // a trailing "/" (except "/"), or the one-character NUL text when cancelled.
  virtual std::string PickFolder() = 0;
};

// The picker's "no folder" value.
inline std::string NoFolderPicked() { return std::string(1, '\0'); }

}  // namespace quill
