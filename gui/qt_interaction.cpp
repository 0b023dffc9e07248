#include "gui/qt_interaction.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "gui/translation.h"
#include "platform/path_rules.h"

namespace quill::gui {
namespace {

QString FromBytes(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

void QtInteraction::ShowMessage(const Message& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, Tr(text), QMessageBox::Ok, parent_);
  box.exec();
}

bool QtInteraction::AskYesNo(const Message& text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, title_, Tr(text),
                  QMessageBox::Yes | QMessageBox::No, parent_);
  return box.exec() == QMessageBox::Yes;
}

std::string QtInteraction::InputBox(const Message& prompt, const std::string& defaultText) {
  bool ok = false;
  QString answer =
      QInputDialog::getText(parent_, title_, Tr(prompt), QLineEdit::Normal, FromBytes(defaultText), &ok);
  return ok ? ToBytes(answer) : std::string();
}

std::string QtInteraction::PickFolder() {
  return FolderFromDialog(QFileDialog::getExistingDirectory(parent_, Tr(Message(MessageId::PickFolder))));
}

std::string FolderFromDialog(const QString& chosen) {
  if (chosen.isEmpty()) return NoFolderPicked();
  return std::string(WithoutTrailingSlashes(ToBytes(chosen)));
}

}  // namespace quill::gui
