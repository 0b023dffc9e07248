#include "gui/qt_interaction.h"

#include <algorithm>

#include <QFileDialog>
#include <QFontMetrics>
#include <QBoxLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

#include "gui/translation.h"
#include "platform/path_rules.h"

namespace quill::gui {
namespace {

QString FromBytes(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

// A code row or a name is typed into an input box: room for this many characters.
constexpr int kInputCharacters = 48;

// Qt's boxes size themselves by their own layouts, over any minimum width:
// a strut in that layout holds the box open.
void HoldOpen(QDialog& box, int width) {
  auto* strut = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(strut, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (auto* column = qobject_cast<QBoxLayout*>(box.layout())) {
    column->addItem(strut);
  } else {
    delete strut;
    box.setMinimumWidth(width);
  }
}

}  // namespace

int TitleRoom(const QString& title, const QWidget* window) {
  QFont bold = window ? window->font() : QFont();
  bold.setBold(true);
  // The window manager's frame around the title: its icon, three buttons and their gaps.
  constexpr int kFrameButtons = 160;
  return QFontMetrics(bold).horizontalAdvance(title) + kFrameButtons;
}

void QtInteraction::ShowMessage(const Message& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, Tr(text), QMessageBox::Ok, parent_);
  HoldOpen(box, TitleRoom(title_, &box));
  box.exec();
}

bool QtInteraction::AskYesNo(const Message& text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, title_, Tr(text),
                  QMessageBox::Yes | QMessageBox::No, parent_);
  HoldOpen(box, TitleRoom(title_, &box));
  return box.exec() == QMessageBox::Yes;
}

std::string QtInteraction::InputBox(const Message& prompt, const std::string& defaultText) {
  QInputDialog box(parent_);
  box.setWindowTitle(title_);
  box.setLabelText(Tr(prompt));
  box.setTextValue(FromBytes(defaultText));
  box.sizeHint();  // the input box builds its layout on its first measure
  HoldOpen(box, std::max(TitleRoom(title_, &box), box.fontMetrics().averageCharWidth() * kInputCharacters));
  return box.exec() == QDialog::Accepted ? ToBytes(box.textValue()) : std::string();
}

std::string QtInteraction::PickFolder() {
  return FolderFromDialog(QFileDialog::getExistingDirectory(parent_, Tr(Message(MessageId::PickFolder))));
}

std::string FolderFromDialog(const QString& chosen) {
  if (chosen.isEmpty()) return NoFolderPicked();
  return std::string(WithoutTrailingSlashes(ToBytes(chosen)));
}

}  // namespace quill::gui
