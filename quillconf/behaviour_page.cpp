// The behaviour page: the deleter window's place, its waiting time and the
// user's protected names with their reasons.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "engine/code_text.h"
#include "engine/deletion_guard.h"
#include "platform/file_listing.h"
#include "platform/interaction.h"
#include "quillconf/list_rows.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"

namespace quill {

namespace {

const char* const kApp = "Quillsweep";

struct BarSetting {
  const char* key;
  int defaultValue;
};
const BarSetting kBars[3] = {{"Left", 4}, {"Top", 6}, {"WaitTime", 0}};

// A stored value that is no integer falls back to the default; one outside the
// bar's range is brought to its nearer end.
int StoredBarValue(const std::string& text, int defaultValue, int minimum, int maximum) {
  std::optional<int> value = ParseStoredInt(text);
  if (!value) return defaultValue;
  return std::clamp(*value, minimum, maximum);
}

}  // namespace

void SetupWindow::LoadBehaviour() {
  for (int i = 0; i < 3; ++i) {
    std::string text = ctx_.store.ReadSetting(kApp, "System", kBars[i].key, std::to_string(kBars[i].defaultValue));
    scPersent_[i]->setValue(
        StoredBarValue(text, kBars[i].defaultValue, scPersent_[i]->minimum(), scPersent_[i]->maximum()));
    ShowBarValue(i, scPersent_[i]->value(), false);  // also when the value equals the bar's start value
  }
  {
    QSignalBlocker quiet(lstNonFile_);
    lstNonFile_->clear();
    lstNonText_.clear();
    if (auto pairs = ctx_.store.ReadSection(kApp, "NonFilenames")) {
      for (const auto& [name, reason] : *pairs) {
        int at = InsertSorted(lstNonFile_, name);
        lstNonText_.insert(lstNonText_.begin() + at, reason);
      }
    }
  }
  lstSysNon_->clear();
  for (const std::string& pattern : BuildProtectedList({}, false, true)) InsertSorted(lstSysNon_, pattern);
}

void SetupWindow::ShowBarValue(int index, int value, bool repaintNow) {
  lbValue_[index]->setText(QString::number(value));
  if (repaintNow) lbValue_[index]->repaint();
  comSetup_->setEnabled(true);
}

// The row of the selected name, or -1 when none is selected.
int SetupWindow::SelectedName() const {
  const QList<QListWidgetItem*> selected = lstNonFile_->selectedItems();
  return selected.isEmpty() ? -1 : lstNonFile_->row(selected.front());
}

void SetupWindow::ShowReason() {
  int row = SelectedName();
  if (row < 0 || static_cast<std::size_t>(row) >= lstNonText_.size()) return;
  // A text equal to the box's changes nothing, so the reason is not stored again.
  teExample_->setText(ShownText(lstNonText_[static_cast<std::size_t>(row)]));
  comDelNon_->setEnabled(true);
}

void SetupWindow::StoreReason() {
  int row = SelectedName();
  if (row < 0) return;
  std::string& reason = lstNonText_[static_cast<std::size_t>(row)];
  // The box shows the stored bytes as UTF-8; a text still equal to that keeps them.
  reason = Trim(teExample_->text() == ShownText(reason) ? reason : FromWidgetText(teExample_->text()));
  comSetup_->setEnabled(true);
}

void SetupWindow::AddProtectedName() {
  std::string name = Trim(ctx_.ui.InputBox("削除を禁止するファイル名を指定してください。", "*.*"));
  if (name.empty()) return;
  const std::string lowered = AsciiLower(name);
  for (int row = 0; row < lstNonFile_->count(); ++row) {
    if (AsciiLower(RowBytes(lstNonFile_, row)) == lowered) {
      SelectName(row);
      return;
    }
  }
  int at;
  {
    QSignalBlocker quiet(lstNonFile_);
    at = InsertSorted(lstNonFile_, name);
    lstNonText_.insert(lstNonText_.begin() + at, std::string());
  }
  SelectName(at);
  comSetup_->setEnabled(true);
}

void SetupWindow::SelectName(int row) {
  {
    QSignalBlocker quiet(lstNonFile_);
    lstNonFile_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  ShowReason();
}

void SetupWindow::RemoveProtectedName() {
  int row = SelectedName();
  // Without a selected name the click does nothing, so no other name is removed.
  if (row < 0) return;
  if (!ctx_.ui.AskYesNo(RowBytes(lstNonFile_, row) + "\r\n\r\n削除不可ファイル名を削除してよろしいですか？")) {
    return;
  }
  {
    QSignalBlocker quiet(lstNonFile_);
    lstNonText_.erase(lstNonText_.begin() + row);
    delete lstNonFile_->takeItem(row);
    lstNonFile_->setCurrentRow(-1);
    lstNonFile_->clearSelection();
  }
  comSetup_->setEnabled(true);
  if (lstNonFile_->count() == 0) comDelNon_->setEnabled(false);
}

void SetupWindow::WriteBehaviour() {
  try {
    for (int i = 0; i < 3; ++i) {
      ctx_.store.WriteSetting(kApp, "System", kBars[i].key, std::to_string(scPersent_[i]->value()));
    }
    // Writing first makes the section exist, whatever it held, before it goes.
    ctx_.store.WriteSetting(kApp, "NonFilenames", "Temporary", "Temporary");
    ctx_.store.RemoveSection(kApp, "NonFilenames");
    for (int row = 0; row < lstNonFile_->count(); ++row) {
      ctx_.store.WriteSetting(kApp, "NonFilenames", RowBytes(lstNonFile_, row),
                              lstNonText_[static_cast<std::size_t>(row)]);
    }
  } catch (const std::exception& e) {
    // comSetup stays on: the page is written whole on the next try.
    ctx_.ui.ShowMessage(std::string("設定を保存できませんでした。\r\n\r\n") + e.what());
    return;
  }
  comSetup_->setEnabled(false);
}

}  // namespace quill
