/*
 * Sets up an editor window on temporary directories and drives it the way a user would. The
 * constructor builds a chain, clock, store, context and window, in which the later parts are made
 * from the earlier ones. The lookup helpers find controls by object name inside that window, and
 * the click helpers send mouse events to them. The Code.lst helpers go past the window straight to
 * the disk, so a test can prepare the file before Open and compare its bytes afterwards.
 */
#include "editor_fixture.h"

#include <QRadioButton>
#include <QTest>

#include "engine/code_file.h"
#include "gui/translation.h"
#include "platform/packed_record.h"
#include "quillconf/list_rows.h"

namespace quill::testing {

Editor::Editor(Texts texts) {
  SetClock(&clock_);
  store_ = std::make_unique<SettingsStore>(configDir_ / "settings.sqlite3");
  // The current version, so the start-up steps pass without a greeting.
  store_->WriteSetting("Quillsweep", "System", kVersionKey, "210");
  if (texts == Texts::Translated) ui_.RecordIn(gui::ShownLanguage());
  ctx_ = std::make_unique<AppContext>(AppContext{programDir_.path(), *store_, ui_});
  window_ = std::make_unique<SetupWindow>(*ctx_);
}

// The window goes first, while everything it was built from is still alive. The clock is then
// unset, because SetClock was given the address of a member that is about to be destroyed.
Editor::~Editor() {
  window_.reset();
  SetClock(nullptr);
}

// Also false when the window is not exposed within Qt's default wait.
bool Editor::Open() {
  if (!window_->Start()) return false;
  window_->show();
  return QTest::qWaitForWindowExposed(window_.get());
}

QPushButton* Editor::Button(const char* name) {
  auto* button = window_->findChild<QPushButton*>(QString::fromUtf8(name));
  // A wrong name aborts the whole test program here instead of returning null to the caller.
  if (!button) qFatal("no button %s", name);
  return button;
}

QListWidget* Editor::List(const char* name) {
  auto* list = window_->findChild<QListWidget*>(QString::fromUtf8(name));
  if (!list) qFatal("no list %s", name);
  return list;
}

QCheckBox* Editor::Option(int index) {
  return window_->findChild<QCheckBox*>(QStringLiteral("chkOption(%1)").arg(index));
}

void Editor::Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }

void Editor::ClickPage(int index) {
  auto* option = window_->findChild<QRadioButton*>(QStringLiteral("opType(%1)").arg(index));
  // Aims near the left edge, at the indicator; the middle of a wide radio button can lie outside
  // the area that reacts to clicks.
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, option->height() / 2));
}

QString Editor::Enabled(const std::vector<const char*>& names) {
  QStringList on;
  for (const char* name : names) {
    if (Button(name)->isEnabled()) on << QString::fromUtf8(name);
  }
  return on.join(QLatin1Char(' '));
}

std::vector<std::string> Editor::Rows(const char* list) {
  std::vector<std::string> rows;
  QListWidget* widget = List(list);
  for (int i = 0; i < widget->count(); ++i) rows.push_back(widget->item(i)->text().toStdString());
  return rows;
}

void Editor::SelectCode(const std::vector<int>& rows, int current) {
  QListWidget* code = List("lstCode");
  code->clearSelection();
  if (current >= 0) {
    // NoUpdate moves the current row without selecting it, so the selection comes from rows alone.
    code->selectionModel()->setCurrentIndex(code->model()->index(current, 0), QItemSelectionModel::NoUpdate);
  } else {
    code->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  for (int row : rows) code->item(row)->setSelected(true);
}

std::string Editor::CodeFile() const { return ReadFile(CodeFilePath(programDir_.path())); }

void Editor::WriteCodeFile(const std::string& bytes) const { WriteFile(CodeFilePath(programDir_.path()), bytes); }

FolderCode Folder(const std::string& path, std::vector<std::pair<int, std::string>> program, std::int16_t options) {
  FolderCode record;
  record.path = path;
  // Options are bits: 5, which is 1 + 4, sets subfolderFiles and ignoreUserProtection.
  record.subfolderFiles = (options & 1) ? kTrue : kFalse;
  record.deleteSubfolders = (options & 2) ? kTrue : kFalse;
  record.ignoreUserProtection = (options & 4) ? kTrue : kFalse;
  record.ignoreSystemProtection = (options & 8) ? kTrue : kFalse;
  // A constant stamp; where the window is expected to write the record, tests replace it with
  // NowDate().
  record.updated = 45000.5;
  for (const auto& [opcode, argument] : program) {
    record.opcodes.push_back(static_cast<std::uint8_t>(opcode));
    record.arguments.push_back(argument);
  }
  return record;
}

std::string Entry(std::uint8_t kind, const FolderCode& record) {
  PackedWriter out;
  out.Byte(kind);
  EncodeFolderCode(out, record);
  return out.Take();
}

double NowDate() { return NowOleDate(); }

QString Joined(const std::vector<std::string>& rows) {
  QStringList out;
  for (const std::string& row : rows) out << QString::fromStdString(row);
  return out.join(QStringLiteral(" | "));
}

}  // namespace quill::testing
