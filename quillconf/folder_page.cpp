// The folder page: its control table, the folder list and the four folder options.
#include "quillconf/folder_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "engine/code_file.h"
#include "engine/code_text.h"
#include "engine/first_seen.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/interaction.h"
#include "quillconf/control_table.h"
#include "quillconf/list_rows.h"
#include "quillconf/messages.h"
#include "quillconf/wait_cursor.h"

namespace quill {

namespace {

using K = ControlKind;

// The page as the layout gives it: places in twips within the page. Rows that
// take the focus are in tab order.
using Control = FolderPage::Control;

constexpr ControlRow kRows[] = {
    {Control::kFoldersHeading, "Label1(0)", K::Label, "設定するフォルダ：", 120, 120},
    {Control::kSubfolderFilesBox, "chkOption(0)", K::CheckBox, "ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする", 1680, 0, 3135, 180},
    {Control::kDeleteSubfoldersBox, "chkOption(1)", K::CheckBox, "ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する", 4920, 0, 2895, 180},
    {Control::kIgnoreUserBox, "chkOption(2)", K::CheckBox, "ユーザー設定の拡張子制限解除", 1680, 240, 3135, 180},
    {Control::kIgnoreSystemBox, "chkOption(3)", K::CheckBox, "システム既定の拡張子制限解除", 4920, 240, 2895, 180},
    {Control::kFolderList, "lstFolder", K::List, nullptr, 0, 480, 6855, 1230, Face::FixedGothic, 9.75, false,
     "設定するフォルダ："},
    {Control::kAddFolder, "comAdd", K::Button, "追加", 6960, 480, 855, 735},
    {Control::kRemoveFolder, "comDel", K::Button, "削除", 6960, 1320, 855, 385, Face::Window, 0, false},
    {Control::kCodeHeading, "Label1(9)", K::Label, "プログラムコード：", 120, 1800},
    {Control::kCopy, "comCopy", K::Button, "ｺﾋﾟｰ", 1560, 1785, 1095, 240},
    {Control::kPaste, "comPeast", K::Button, "ﾍﾟｰｽﾄ", 2760, 1785, 1095, 240},
    {Control::kCodeList, "lstCode", K::MultiList, nullptr, 0, 2040, 3855, 1680, Face::Terminal, 13.5, true,
     "プログラムコード："},
    {Control::kFilesHeading, "Label1(10)", K::Label, "削除該当ファイル：", 3960, 1800},
    {Control::kFileList, "lstFiles", K::List, nullptr, 3960, 2040, 3855, 1680, Face::Window, 0, true,
     "削除該当ファイル："},
    {Control::kInsertRow, "comAddCode", K::DefaultButton, "追加", 0, 3840, 1335, 375, Face::Window, 0, false},
    {Control::kRewriteRow, "comRetake", K::Button, "変更", 1440, 3840, 1215, 375, Face::Window, 0, false},
    {Control::kRemoveRows, "comRemove", K::Button, "削除", 2760, 3840, 855, 375, Face::Window, 0, false},
    {Control::kSave, "comSave", K::Button, "保存", 3840, 3840, 1215, 375},
    {Control::kRestore, "comCancel", K::Button, "ｷｬﾝｾﾙ", 5160, 3840, 1095, 375, Face::Window, 0, false},
    {Control::kPreview, "comView", K::Button, "参照", 6360, 3840, 855, 375},
    {Control::kCount, "comCount", K::Button, "個数", 7290, 3840, 520, 375},
};

constexpr int kFolderRowsPerBatch = 20;

// The root is stored as the empty path and shown as "/".
QString ShownFolder(const std::string& folder) { return folder.empty() ? QStringLiteral("/") : QString(); }

constexpr MessageId kOptionWarnings[kFolderOptionCount] = {
    MessageId::SubfolderFilesWarning,
    MessageId::DeleteSubfoldersWarning,
    MessageId::IgnoreUserWarning,
    MessageId::IgnoreSystemWarning,
};

}  // namespace

FolderPage::FolderPage(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  controls_ = BuildControls(this, kRows);
  for (int i = 0; i < kFolderOptionCount; ++i) chkOption_[i] = Built<QCheckBox>(controls_, kSubfolderFilesBox + i);
  lstFolder_ = Built<QListWidget>(controls_, kFolderList);
  comAdd_ = Built<QPushButton>(controls_, kAddFolder);
  comDel_ = Built<QPushButton>(controls_, kRemoveFolder);
  comCopy_ = Built<QPushButton>(controls_, kCopy);
  comPeast_ = Built<QPushButton>(controls_, kPaste);
  lstCode_ = Built<QListWidget>(controls_, kCodeList);
  lstFiles_ = Built<QListWidget>(controls_, kFileList);
  comAddCode_ = Built<QPushButton>(controls_, kInsertRow);
  comRetake_ = Built<QPushButton>(controls_, kRewriteRow);
  comRemove_ = Built<QPushButton>(controls_, kRemoveRows);
  comSave_ = Built<QPushButton>(controls_, kSave);
  comCancel_ = Built<QPushButton>(controls_, kRestore);
  comView_ = Built<QPushButton>(controls_, kPreview);
  comCount_ = Built<QPushButton>(controls_, kCount);
  // Equal row heights keep a list of 100,000 rows quick to fill and draw.
  lstFiles_->setUniformItemSizes(true);
  lstFiles_->setLayoutMode(QListView::Batched);
  // Measuring each folder's row costs a text layout: until the list has been
  // painted once, only the rows in sight are measured first, so the window
  // shows before the rest. After that the whole list is measured at once
  // again, so that a row made current is always scrolled into sight.
  lstFolder_->setLayoutMode(QListView::Batched);
  lstFolder_->setBatchSize(kFolderRowsPerBatch);
  lstFolder_->viewport()->installEventFilter(this);
  Connect();
}

bool FolderPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched == lstFolder_->viewport()) {
    watched->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      lstFolder_->setLayoutMode(QListView::SinglePass);
      lstFolder_->doItemsLayout();
      if (QListWidgetItem* current = lstFolder_->currentItem()) lstFolder_->scrollToItem(current);
    });
  }
  return QWidget::eventFilter(watched, event);
}

FolderPage::~FolderPage() = default;

void FolderPage::Connect() {
  for (int i = 0; i < kFolderOptionCount; ++i) {
    connect(chkOption_[i], &QCheckBox::toggled, this, [this, i] { OnOptionChanged(static_cast<FolderOption>(i)); });
  }
  connect(lstFolder_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowSelectedFolder();
  });
  connect(comAdd_, &QPushButton::clicked, this, &FolderPage::AddFolder);
  connect(comDel_, &QPushButton::clicked, this, &FolderPage::RemoveFolder);
  connect(comCopy_, &QPushButton::clicked, this, &FolderPage::CopyRows);
  connect(comPeast_, &QPushButton::clicked, this, &FolderPage::PasteRows);
  connect(lstCode_, &QListWidget::itemSelectionChanged, this, &FolderPage::ApplySelectionRule);
  connect(comAddCode_, &QPushButton::clicked, this, &FolderPage::InsertRow);
  connect(comRetake_, &QPushButton::clicked, this, &FolderPage::RewriteRow);
  connect(comRemove_, &QPushButton::clicked, this, &FolderPage::RemoveRows);
  connect(comSave_, &QPushButton::clicked, this, &FolderPage::SaveFolder);
  connect(comCancel_, &QPushButton::clicked, this, &FolderPage::RestoreRows);
  connect(comView_, &QPushButton::clicked, this, &FolderPage::Preview);
  connect(comCount_, &QPushButton::clicked, this, &FolderPage::CountRows);
}

std::vector<QWidget*> FolderPage::TabChain() const { return quill::TabChain(controls_); }

void FolderPage::Fill() {
  ReadableFolders folders;
  try {
    folders = ReadFolderListUpToDamage(ctx_.programDirectory);
  } catch (const QuillError& e) {
    // A code file that cannot be read at all still opens the editor; the user sees why nothing is listed.
    ctx_.ui.ShowMessage(Paragraphs({Message(MessageId::CodeListUnreadable), e.message()}));
  }
  if (!folders.damage.empty()) {
    // The records before the damage are shown; nothing is written until it is repaired,
    // or a new record would land behind the damage, where no reader reaches it.
    ctx_.ui.ShowMessage(Paragraphs({Message(MessageId::CodeListDamagedShown), folders.damage}));
  }
  {
    QSignalBlocker quiet(lstFolder_);
    InsertAllSorted(lstFolder_, std::move(folders.paths), ShownFolder);
  }
  lstFolder_->setEnabled(true);
  if (lstFolder_->count() > 0) {
    lstFolder_->setCurrentRow(0);
  } else {
    SetFolderControlsEnabled(false);
  }
}

bool FolderPage::CodeFileWritable() {
  Message damage;
  try {
    damage = ReadFolderListUpToDamage(ctx_.programDirectory).damage;
  } catch (const QuillError&) {
    return true;  // the write itself then fails and says why
  }
  if (damage.empty()) return true;
  ctx_.ui.ShowMessage(Paragraphs({Message(MessageId::CodeListDamagedRefused), damage}));
  return false;
}

int FolderPage::InsertFolderRow(const std::string& folder) {
  return InsertSorted(lstFolder_, folder, ShownFolder(folder));
}

bool FolderPage::Ticked(FolderOption option) const { return Box(option)->isChecked(); }

bool FolderPage::HasSelectedFolder() const { return lstFolder_->currentRow() >= 0; }

std::string FolderPage::SelectedFolder() const { return RowBytes(lstFolder_->currentItem()); }

std::int16_t FolderPage::OptionValue(FolderOption option) const { return Ticked(option) ? kTrue : kFalse; }

// With no folder selected nothing may be saved, previewed or edited for an
// empty path, so the controls that act on the selected folder are disabled.
void FolderPage::SetFolderControlsEnabled(bool enabled) {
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

void FolderPage::ShowSelectedFolder() {
  SetFolderControlsEnabled(true);
  {
    QSignalBlocker quiet(lstCode_);
    lstCode_->clear();
  }
  FolderCode record;
  try {
    record = ReadFolderCode(ctx_.programDirectory, SelectedFolder());
  } catch (const std::exception&) {
    ctx_.ui.ShowMessage(Message(MessageId::CodeUnreadable));
    return;
  }
  WaitCursor hourglass;
  loadingFolder_ = true;
  const std::int16_t options[kFolderOptionCount] = {record.subfolderFiles, record.deleteSubfolders,
                                                    record.ignoreUserProtection, record.ignoreSystemProtection};
  for (int i = 0; i < kFolderOptionCount; ++i) chkOption_[i]->setChecked(options[i] != 0);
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
  // With no row there is nothing to select, so paste must not stay off from the last folder's selection.
  if (lstCode_->count() == 0) comPeast_->setEnabled(true);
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
    ctx_.ui.ShowMessage(Message(MessageId::FolderNotThere));
  }
}

void FolderPage::AddFolder() {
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
    ctx_.ui.ShowMessage(Message(MessageId::FolderRefused));
    return;
  }
  for (int row = 0; row < lstFolder_->count(); ++row) {
    // Exact, letter case included; "/" is the root that Code.lst stores as the empty path.
    if (SameFolder(RowBytes(lstFolder_, row), chosen)) {
      if (row == lstFolder_->currentRow()) {
        ShowSelectedFolder();
      } else {
        lstFolder_->setCurrentRow(row);
      }
      return;
    }
  }
  if (!CodeFileWritable()) return;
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
  int row = InsertFolderRow(chosen);
  lstFolder_->setCurrentRow(row);
  comDel_->setEnabled(true);
}

void FolderPage::RemoveFolder() {
  if (!HasSelectedFolder() || !CodeFileWritable()) return;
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

void FolderPage::OnOptionChanged(FolderOption option) {
  if (loadingFolder_) return;
  QCheckBox* box = Box(option);
  if (box->isChecked()) {
    const Message text = Paragraphs({Message::Data(FromWidgetText(box->text())),
                                     Message(kOptionWarnings[static_cast<int>(option)]), Message(MessageId::AreYouSure)});
    if (!ctx_.ui.AskYesNo(text, MessageIcon::Stop)) {
      // Clearing runs this handler again, which enables comSave.
      box->setChecked(false);
      return;
    }
  }
  comSave_->setEnabled(true);
}

}  // namespace quill
