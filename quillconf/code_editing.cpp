// The code rows of the selected folder: insert, rewrite, remove, clipboard,
// restore as loaded, and saving into Code.lst.
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>

#include "engine/code_file.h"
#include "engine/code_text.h"
#include "platform/interaction.h"
#include "quillconf/folder_page.h"
#include "quillconf/list_rows.h"
#include "quillconf/messages.h"

namespace quill {

std::string FolderPage::CollectCodeText(bool all, char end) const {
  std::string text;
  for (int row = 0; row < codeList_->count(); ++row) {
    const QListWidgetItem* item = codeList_->item(row);
    if (all || item->isSelected()) {
      text += RowBytes(item);
      text += end;
    }
  }
  return text;
}

std::vector<std::string> FolderPage::CodeRows() const {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(codeList_->count()));
  for (int row = 0; row < codeList_->count(); ++row) rows.push_back(RowBytes(codeList_, row));
  return rows;
}

void FolderPage::ApplySelectionRule() {
  if (!HasSelectedFolder()) return;  // the code controls stay off without a folder
  const auto n = codeList_->selectedItems().size();
  insertRowButton_->setEnabled(n < 2);
  rewriteRowButton_->setEnabled(n == 1);
  removeRowsButton_->setEnabled(n >= 1);
  copyButton_->setEnabled(n >= 1);
  pasteButton_->setEnabled(n < 2);
}

// Row -1 leaves no current row and nothing selected; any other row gets the
// focus and the selection stays as it is. The selection rule runs either way.
void FolderPage::MakeCodeRowCurrent(int row) {
  if (row < 0) {
    // Through the view, so that taking the focus later does not pick a row.
    codeList_->setCurrentIndex(QModelIndex());
    codeList_->clearSelection();
  } else {
    codeList_->selectionModel()->setCurrentIndex(codeList_->model()->index(row, 0), QItemSelectionModel::NoUpdate);
  }
  ApplySelectionRule();
}

void FolderPage::InsertRow() {
  if (!HasSelectedFolder()) return;
  std::string text = Trim(ctx_.ui.InputBox(Message(MessageId::WriteCode), ""));
  if (text.empty()) return;
  std::string row = FormatCodeLine(text);
  int current = codeList_->currentRow();
  if (current >= 0) {
    codeList_->insertItem(current, MakeRow(row));
    MakeCodeRowCurrent(current + 1);
  } else {
    codeList_->addItem(MakeRow(row));
    MakeCodeRowCurrent(-1);
  }
  codeList_->setFocus();
  removeRowsButton_->setEnabled(true);
  saveButton_->setEnabled(true);
  restoreButton_->setEnabled(true);
}

void FolderPage::RewriteRow() {
  if (!HasSelectedFolder()) return;
  int current = codeList_->currentRow();
  std::string before = current >= 0 ? RowBytes(codeList_, current) : std::string();
  std::string text = Trim(ctx_.ui.InputBox(Message(MessageId::RewriteCode), before));
  if (text.empty()) return;
  std::string row = FormatCodeLine(text);
  int at = 0;
  if (current >= 0) {
    delete codeList_->takeItem(current);
    at = current;
  }
  codeList_->insertItem(at, MakeRow(row));
  MakeCodeRowCurrent(at + 1 < codeList_->count() ? at + 1 : -1);
  codeList_->setFocus();
  saveButton_->setEnabled(true);
  restoreButton_->setEnabled(true);
}

void FolderPage::RemoveRows() {
  if (!HasSelectedFolder()) return;
  const int current = codeList_->currentRow();
  for (int row = codeList_->count() - 1; row >= 0; --row) {
    if (codeList_->item(row)->isSelected()) delete codeList_->takeItem(row);
  }
  if (current >= 0 && current < codeList_->count()) {
    // The row now at the old index is made current and selected.
    codeList_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
    ApplySelectionRule();
  } else if (current >= 0 && codeList_->count() > 0) {
    MakeCodeRowCurrent(codeList_->count() - 1);
  } else {
    MakeCodeRowCurrent(-1);
  }
  if (codeList_->count() == 0) removeRowsButton_->setEnabled(false);
  saveButton_->setEnabled(true);
  restoreButton_->setEnabled(true);
}

// The clipboard holds Linux text: each row ends with a line feed.
void FolderPage::CopyRows() {
  QGuiApplication::clipboard()->setText(ShownText(CollectCodeText(false, '\n')));
}

// A line ends at LF, CR LF or CR alike, so text from a Linux editor, from a
// browser or from an older copy pastes as the rows it shows.
void FolderPage::PasteRows() {
  if (!HasSelectedFolder()) return;
  const std::string clipboard = FromWidgetText(QGuiApplication::clipboard()->text());
  std::string text;
  text.reserve(clipboard.size() + 1);
  for (std::size_t i = 0; i < clipboard.size(); ++i) {
    if (clipboard[i] != '\r') {
      text += clipboard[i];
    } else if (i + 1 == clipboard.size() || clipboard[i + 1] != '\n') {
      text += '\n';
    }
  }
  if (text.empty() || text.back() != '\n') text += '\n';
  int at = codeList_->currentRow() >= 0 ? codeList_->currentRow() : 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    std::string row = FormatCodeLine(Trim(std::string_view(text).substr(start, end - start)));
    codeList_->insertItem(at++, MakeRow(row));
    start = end + 1;
  }
  saveButton_->setEnabled(true);
}

void FolderPage::RestoreRows() {
  if (!HasSelectedFolder()) return;
  if (!ctx_.ui.AskYesNo(Message(MessageId::RestoreQuestion))) return;
  {
    // Only a click or the editor's choice of a current row runs the selection rule.
    QSignalBlocker quiet(codeList_);
    codeList_->clear();
    std::size_t start = 0;
    for (std::size_t end = loadedCode_.find('\r'); end != std::string::npos;
         end = loadedCode_.find('\r', start)) {
      codeList_->addItem(MakeRow(FormatCodeLine(Trim(std::string_view(loadedCode_).substr(start, end - start)))));
      start = end + 1;
    }
  }
  saveButton_->setEnabled(true);
  ctx_.ui.ShowMessage(Message(MessageId::RestoreReminder));
}

void FolderPage::SaveFolder() {
  if (!HasSelectedFolder() || !CodeFileWritable()) return;
  std::vector<std::string> rows = CodeRows();
  std::optional<std::vector<std::string>> lines;
  if (!rows.empty()) lines = std::move(rows);
  try {
    std::optional<std::size_t> refused;
    FolderCode record = CompileProgram(SelectedFolder(), OptionValue(FolderOption::SubfolderFiles), OptionValue(FolderOption::DeleteSubfolders),
                                       OptionValue(FolderOption::IgnoreUserProtection),
                                       OptionValue(FolderOption::IgnoreSystemProtection), lines, ctx_.ui, &refused);
    if (refused) {
      // A program cut off at the refused row would lose the rows after it:
      // the stored program stays the last whole one, and the row waits to be mended.
      const int row = static_cast<int>(*refused);
      codeList_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      codeList_->scrollToItem(codeList_->item(row));
      codeList_->setFocus();
      ApplySelectionRule();
      return;
    }
    SaveFolderCode(ctx_.programDirectory, record);
  } catch (const std::exception& e) {
    // Code.lst is as it was; the save button stays on so the user can try again.
    ctx_.ui.ShowMessage(CodeFileFailure(e));
    return;
  }
  saveButton_->setEnabled(false);
}

}  // namespace quill
