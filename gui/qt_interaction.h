#pragma once
// The user interaction of a windowed program: modal Qt dialogs titled with
// the program's title.
#include <QString>

#include "platform/interaction.h"

class QWidget;

namespace quill::gui {

class QtInteraction : public Interaction {
 public:
  explicit QtInteraction(QString title, QWidget* parent = nullptr) : title_(std::move(title)), parent_(parent) {}

  // Each text in the language of the windows (gui::Translations).
  void ShowMessage(const Message& text) override;
  bool AskYesNo(const Message& text, MessageIcon icon = MessageIcon::None) override;
  std::string InputBox(const Message& prompt, const std::string& defaultText) override;
  std::string PickFolder() override;

  // Dialogs opened later are centred on this window.
  void SetParent(QWidget* parent) { parent_ = parent; }
  const QString& title() const { return title_; }

 private:
  QString title_;
  QWidget* parent_;
};

// The width a dialog needs so that a window manager's title bar shows title
// whole beside its buttons (the bold face of the window's font, which is no
// smaller than the title fonts of the common window managers).
int TitleRoom(const QString& title, const QWidget* window);

// The chosen folder as the core wants it: no trailing "/" except for "/",
// the no-folder value for an empty (cancelled) choice.
std::string FolderFromDialog(const QString& chosen);

}  // namespace quill::gui
