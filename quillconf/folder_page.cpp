// The folder list and the four folder options.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "engine/code_file.h"
#include "engine/code_text.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/interaction.h"
#include "quillconf/list_rows.h"
#include "quillconf/messages.h"
#include "quillconf/setup_window.h"
#include "quillconf/wait_cursor.h"

namespace quill {

namespace {

const char* const kOptionWarnings[4] = {
    "全てのサブフォルダのファイルが削除対象になります。サブフォルダにシステムに必要な削除該当ファイルがないか、"
    "必ず確認してください。",
    "全てのサブフォルダ自体が削除対象になります。メインフォルダは削除しません。サブフォルダが削除しても安全な"
    "ものかどうか、必ず確認してください。",
    "ユーザーが設定した全てのファイル削除制限を外します。設定した削除禁止ファイル名は無効になります。特に必要の"
    "ない場合は外さないでください。",
    "システムが設定した全てのファイル削除制限を解除します。既定の削除禁止ファイル名も削除可能になります。特に"
    "必要のない場合は外さないでください。",
};

}  // namespace

bool SetupWindow::HasSelectedFolder() const { return lstFolder_->currentRow() >= 0; }

std::string SetupWindow::SelectedFolder() const { return RowBytes(lstFolder_->currentItem()); }

std::int16_t SetupWindow::OptionValue(int index) const {
  return chkOption_[index]->isChecked() ? kTrue : kFalse;
}

// With no folder selected nothing may be saved, previewed or edited for an
// empty path, so the controls that act on the selected folder are disabled.
void SetupWindow::SetFolderControlsEnabled(bool enabled) {
  // Once a folder is shown, showing another leaves comCopy and comPeast alone.
  if (enabled && folderControlsEnabled_) return;
  folderControlsEnabled_ = enabled;
  for (QCheckBox* box : chkOption_) box->setEnabled(enabled);
  for (QWidget* w : {static_cast<QWidget*>(lstCode_), static_cast<QWidget*>(comCopy_),
                     static_cast<QWidget*>(comPeast_)}) {
    w->setEnabled(enabled);
  }
  if (!enabled) {
    for (QPushButton* b : {comAddCode_, comRetake_, comRemove_, comSave_, comCancel_, comView_}) {
      b->setEnabled(false);
    }
  }
}

void SetupWindow::ShowSelectedFolder() {
  SetFolderControlsEnabled(true);
  {
    QSignalBlocker quiet(lstCode_);
    lstCode_->clear();
  }
  FolderCode record;
  try {
    record = ReadFolderCode(ctx_.programDirectory, SelectedFolder());
  } catch (const std::exception&) {
    ctx_.ui.ShowMessage("原因不明のエラーが発生しました。コードは取得できませんでした。");
    return;
  }
  WaitCursor hourglass;
  loadingFolder_ = true;
  const std::int16_t options[4] = {record.subfolderFiles, record.deleteSubfolders,
                                   record.ignoreUserProtection, record.ignoreSystemProtection};
  for (int i = 0; i < 4; ++i) chkOption_[i]->setChecked(options[i] != 0);
  {
    QSignalBlocker quiet(lstCode_);
    for (std::size_t slot = 1; slot < record.opcodes.size(); ++slot) {
      const std::string& argument = slot < record.arguments.size() ? record.arguments[slot] : std::string();
      lstCode_->addItem(MakeRow(FormatCodeLine(OpcodeName(record.opcodes[slot]) + " " + argument)));
    }
  }
  loadingFolder_ = false;
  comDel_->setEnabled(true);
  comAddCode_->setEnabled(true);
  comView_->setEnabled(true);
  comRetake_->setEnabled(false);
  comRemove_->setEnabled(false);
  comSave_->setEnabled(false);
  loadedCode_ = CollectCodeText(true);
  comCancel_->setEnabled(false);
  // A folder that cannot be listed (an unreadable or absent drive) counts as
  // missing. The root is stored as the empty path.
  const std::string folder = SelectedFolder().empty() ? std::string("/") : SelectedFolder();
  bool found = false;
  try {
    found = !ListMatching(folder, ListingFilter{true, true, true}).empty();
  } catch (const std::exception&) {
    // A listing that breaks off (a name with wildcards read from its parent) finds nothing.
  }
  if (!found) {
    ctx_.ui.ShowMessage("このフォルダは現在存在しません。設定は無意味です。確認してください。");
  }
}

void SetupWindow::AddFolder() {
  std::string chosen = ctx_.ui.PickFolder();
  bool refused = chosen == NoFolderPicked() || chosen.empty();
  if (!refused) {
    try {
      std::vector<std::string> names = ListMatching(chosen, ListingFilter{false, false, true});
      refused = !names.empty() && names.front() == ".";
    } catch (const std::exception&) {
      refused = true;  // a folder whose listing breaks off cannot be judged, so it is not added
    }
  }
  if (refused) {
    ctx_.ui.ShowMessage("そのフォルダには設定できません。");
    return;
  }
  for (int row = 0; row < lstFolder_->count(); ++row) {
    if (RowBytes(lstFolder_, row) == chosen) {
      if (row == lstFolder_->currentRow()) {
        ShowSelectedFolder();
      } else {
        lstFolder_->setCurrentRow(row);
      }
      return;
    }
  }
  FolderCode record;
  record.path = chosen;
  record.updated = NowOleDate();
  try {
    AppendFolderCode(ctx_.programDirectory, record);
  } catch (const std::exception& e) {
    ctx_.ui.ShowMessage(CodeFileFailure(e));
    return;
  }
  lstFolder_->setEnabled(true);
  int row = InsertSorted(lstFolder_, chosen);
  lstFolder_->setCurrentRow(row);
  comDel_->setEnabled(true);
}

void SetupWindow::RemoveFolder() {
  if (!HasSelectedFolder()) return;
  try {
    RemoveFolderCode(ctx_.programDirectory, SelectedFolder());
  } catch (const std::exception& e) {
    ctx_.ui.ShowMessage(CodeFileFailure(e));
    return;
  }
  int row = lstFolder_->currentRow();
  {
    // The folder is gone; the row that becomes current is shown below.
    QSignalBlocker quiet(lstFolder_);
    delete lstFolder_->takeItem(row);
    lstFolder_->setCurrentRow(-1);
  }
  if (lstFolder_->count() > 0) {
    lstFolder_->setCurrentRow(0);
  } else {
    comDel_->setEnabled(false);
    SetFolderControlsEnabled(false);
  }
}

void SetupWindow::OnOptionChanged(int index) {
  if (loadingFolder_) return;
  QCheckBox* box = chkOption_[index];
  if (box->isChecked()) {
    std::string text = FromWidgetText(box->text()) + "\r\n\r\n" + kOptionWarnings[index] + "\r\n\r\n" +
                       "よろしいですか？";
    if (!ctx_.ui.AskYesNo(text, MessageIcon::Stop)) {
      // Clearing runs this handler again, which enables comSave.
      box->setChecked(false);
      return;
    }
  }
  comSave_->setEnabled(true);
}

}  // namespace quill
