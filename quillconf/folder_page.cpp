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
    {.id = Control::kFoldersHeading, .name = "Label1(0)", .kind = K::Label, .caption = "設定するフォルダ：", .x = 120, .y = 120},
    {.id = Control::kSubfolderFilesBox, .name = "chkOption(0)", .kind = K::CheckBox, .caption = "ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする",
     .x = 1680, .y = 0, .width = 3135, .height = 180},
    {.id = Control::kDeleteSubfoldersBox, .name = "chkOption(1)", .kind = K::CheckBox, .caption = "ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する",
     .x = 4920, .y = 0, .width = 2895, .height = 180},
    {.id = Control::kIgnoreUserBox, .name = "chkOption(2)", .kind = K::CheckBox, .caption = "ユーザー設定の拡張子制限解除", .x = 1680,
     .y = 240, .width = 3135, .height = 180},
    {.id = Control::kIgnoreSystemBox, .name = "chkOption(3)", .kind = K::CheckBox, .caption = "システム既定の拡張子制限解除",
     .x = 4920, .y = 240, .width = 2895, .height = 180},
    {.id = Control::kFolderList, .name = "lstFolder", .kind = K::List, .x = 0, .y = 480, .width = 6855, .height = 1230,
     .face = Face::FixedGothic, .points = 9.75, .enabled = false, .accessibleName = "設定するフォルダ："},
    {.id = Control::kAddFolder, .name = "comAdd", .kind = K::Button, .caption = "追加", .x = 6960, .y = 480, .width = 855,
     .height = 735},
    {.id = Control::kRemoveFolder, .name = "comDel", .kind = K::Button, .caption = "削除", .x = 6960, .y = 1320,
     .width = 855, .height = 385, .enabled = false},
    {.id = Control::kCodeHeading, .name = "Label1(9)", .kind = K::Label, .caption = "プログラムコード：", .x = 120, .y = 1800},
    {.id = Control::kCopy, .name = "comCopy", .kind = K::Button, .caption = "ｺﾋﾟｰ", .x = 1560, .y = 1785, .width = 1095,
     .height = 240},
    {.id = Control::kPaste, .name = "comPeast", .kind = K::Button, .caption = "ﾍﾟｰｽﾄ", .x = 2760, .y = 1785,
     .width = 1095, .height = 240},
    {.id = Control::kCodeList, .name = "lstCode", .kind = K::MultiList, .x = 0, .y = 2040, .width = 3855,
     .height = 1680, .face = Face::Terminal, .points = 13.5, .accessibleName = "プログラムコード："},
    {.id = Control::kFilesHeading, .name = "Label1(10)", .kind = K::Label, .caption = "削除該当ファイル：", .x = 3960,
     .y = 1800},
    {.id = Control::kFileList, .name = "lstFiles", .kind = K::List, .x = 3960, .y = 2040, .width = 3855, .height = 1680,
     .accessibleName = "削除該当ファイル："},
    {.id = Control::kInsertRow, .name = "comAddCode", .kind = K::DefaultButton, .caption = "追加", .x = 0, .y = 3840,
     .width = 1335, .height = 375, .enabled = false},
    {.id = Control::kRewriteRow, .name = "comRetake", .kind = K::Button, .caption = "変更", .x = 1440, .y = 3840,
     .width = 1215, .height = 375, .enabled = false},
    {.id = Control::kRemoveRows, .name = "comRemove", .kind = K::Button, .caption = "削除", .x = 2760, .y = 3840,
     .width = 855, .height = 375, .enabled = false},
    {.id = Control::kSave, .name = "comSave", .kind = K::Button, .caption = "保存", .x = 3840, .y = 3840, .width = 1215,
     .height = 375},
    {.id = Control::kRestore, .name = "comCancel", .kind = K::Button, .caption = "ｷｬﾝｾﾙ", .x = 5160, .y = 3840,
     .width = 1095, .height = 375, .enabled = false},
    {.id = Control::kPreview, .name = "comView", .kind = K::Button, .caption = "参照", .x = 6360, .y = 3840, .width = 855,
     .height = 375},
    {.id = Control::kCount, .name = "comCount", .kind = K::Button, .caption = "個数", .x = 7290, .y = 3840, .width = 520,
     .height = 375},
};
static_assert(CoversEachControlOnce(kRows, Control::kControlCount), "one row for each control of the page");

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
  for (int i = 0; i < kFolderOptionCount; ++i) optionBoxes_[i] = Built<QCheckBox>(controls_, kSubfolderFilesBox + i);
  folderList_ = Built<QListWidget>(controls_, kFolderList);
  addFolderButton_ = Built<QPushButton>(controls_, kAddFolder);
  removeFolderButton_ = Built<QPushButton>(controls_, kRemoveFolder);
  copyButton_ = Built<QPushButton>(controls_, kCopy);
  pasteButton_ = Built<QPushButton>(controls_, kPaste);
  codeList_ = Built<QListWidget>(controls_, kCodeList);
  fileList_ = Built<QListWidget>(controls_, kFileList);
  insertRowButton_ = Built<QPushButton>(controls_, kInsertRow);
  rewriteRowButton_ = Built<QPushButton>(controls_, kRewriteRow);
  removeRowsButton_ = Built<QPushButton>(controls_, kRemoveRows);
  saveButton_ = Built<QPushButton>(controls_, kSave);
  restoreButton_ = Built<QPushButton>(controls_, kRestore);
  previewButton_ = Built<QPushButton>(controls_, kPreview);
  countButton_ = Built<QPushButton>(controls_, kCount);
  // Equal row heights keep a list of 100,000 rows quick to fill and draw.
  fileList_->setUniformItemSizes(true);
  fileList_->setLayoutMode(QListView::Batched);
  // Measuring each folder's row costs a text layout: until the list has been
  // painted once, only the rows in sight are measured first, so the window
  // shows before the rest. After that the whole list is measured at once
  // again, so that a row made current is always scrolled into sight.
  folderList_->setLayoutMode(QListView::Batched);
  folderList_->setBatchSize(kFolderRowsPerBatch);
  folderList_->viewport()->installEventFilter(this);
  Connect();
}

bool FolderPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched == folderList_->viewport()) {
    watched->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      folderList_->setLayoutMode(QListView::SinglePass);
      folderList_->doItemsLayout();
      if (QListWidgetItem* current = folderList_->currentItem()) folderList_->scrollToItem(current);
    });
  }
  return QWidget::eventFilter(watched, event);
}

FolderPage::~FolderPage() = default;

void FolderPage::Connect() {
  for (int i = 0; i < kFolderOptionCount; ++i) {
    connect(optionBoxes_[i], &QCheckBox::toggled, this, [this, i] { OnOptionChanged(static_cast<FolderOption>(i)); });
  }
  connect(folderList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowSelectedFolder();
  });
  connect(addFolderButton_, &QPushButton::clicked, this, &FolderPage::AddFolder);
  connect(removeFolderButton_, &QPushButton::clicked, this, &FolderPage::RemoveFolder);
  connect(copyButton_, &QPushButton::clicked, this, &FolderPage::CopyRows);
  connect(pasteButton_, &QPushButton::clicked, this, &FolderPage::PasteRows);
  connect(codeList_, &QListWidget::itemSelectionChanged, this, &FolderPage::ApplySelectionRule);
  connect(insertRowButton_, &QPushButton::clicked, this, &FolderPage::InsertRow);
  connect(rewriteRowButton_, &QPushButton::clicked, this, &FolderPage::RewriteRow);
  connect(removeRowsButton_, &QPushButton::clicked, this, &FolderPage::RemoveRows);
  connect(saveButton_, &QPushButton::clicked, this, &FolderPage::SaveFolder);
  connect(restoreButton_, &QPushButton::clicked, this, &FolderPage::RestoreRows);
  connect(previewButton_, &QPushButton::clicked, this, &FolderPage::Preview);
  connect(countButton_, &QPushButton::clicked, this, &FolderPage::CountRows);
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
    QSignalBlocker quiet(folderList_);
    InsertAllSorted(folderList_, std::move(folders.paths), ShownFolder);
  }
  folderList_->setEnabled(true);
  if (folderList_->count() > 0) {
    folderList_->setCurrentRow(0);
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
  return InsertSorted(folderList_, folder, ShownFolder(folder));
}

bool FolderPage::Ticked(FolderOption option) const { return Box(option)->isChecked(); }

bool FolderPage::HasSelectedFolder() const { return folderList_->currentRow() >= 0; }

std::string FolderPage::SelectedFolder() const { return RowBytes(folderList_->currentItem()); }

std::int16_t FolderPage::OptionValue(FolderOption option) const { return Ticked(option) ? kTrue : kFalse; }

// With no folder selected nothing may be saved, previewed or edited for an
// empty path, so the controls that act on the selected folder are disabled.
void FolderPage::SetFolderControlsEnabled(bool enabled) {
  // Once a folder is shown, showing another leaves the copy and paste buttons alone.
  if (enabled && folderControlsEnabled_) return;
  folderControlsEnabled_ = enabled;
  for (QCheckBox* box : optionBoxes_) box->setEnabled(enabled);
  for (QWidget* w : {static_cast<QWidget*>(codeList_), static_cast<QWidget*>(copyButton_),
                     static_cast<QWidget*>(pasteButton_)}) {
    w->setEnabled(enabled);
  }
  if (!enabled) {
    for (QPushButton* b : {insertRowButton_, rewriteRowButton_, removeRowsButton_, saveButton_, restoreButton_, previewButton_}) {
      b->setEnabled(false);
    }
  }
}

void FolderPage::ShowSelectedFolder() {
  SetFolderControlsEnabled(true);
  {
    QSignalBlocker quiet(codeList_);
    codeList_->clear();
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
  for (int i = 0; i < kFolderOptionCount; ++i) optionBoxes_[i]->setChecked(options[i] != 0);
  {
    QSignalBlocker quiet(codeList_);
    for (std::size_t slot = 1; slot < record.opcodes.size(); ++slot) {
      const std::string& argument = slot < record.arguments.size() ? record.arguments[slot] : std::string();
      codeList_->addItem(MakeRow(FormatCodeLine(OpcodeName(record.opcodes[slot]) + " " + argument)));
    }
  }
  loadingFolder_ = false;
  removeFolderButton_->setEnabled(true);
  insertRowButton_->setEnabled(true);
  previewButton_->setEnabled(true);
  rewriteRowButton_->setEnabled(false);
  removeRowsButton_->setEnabled(false);
  saveButton_->setEnabled(false);
  loadedCode_ = CollectCodeText(true);
  restoreButton_->setEnabled(false);
  // With no row there is nothing to select, so paste must not stay off from the last folder's selection.
  if (codeList_->count() == 0) pasteButton_->setEnabled(true);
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
  for (int row = 0; row < folderList_->count(); ++row) {
    // Exact, letter case included; "/" is the root that Code.lst stores as the empty path.
    if (SameFolder(RowBytes(folderList_, row), chosen)) {
      if (row == folderList_->currentRow()) {
        ShowSelectedFolder();
      } else {
        folderList_->setCurrentRow(row);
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
  folderList_->setEnabled(true);
  int row = InsertFolderRow(chosen);
  folderList_->setCurrentRow(row);
  removeFolderButton_->setEnabled(true);
}

void FolderPage::RemoveFolder() {
  if (!HasSelectedFolder() || !CodeFileWritable()) return;
  try {
    RemoveFolderCode(ctx_.programDirectory, SelectedFolder());
  } catch (const std::exception& e) {
    ctx_.ui.ShowMessage(CodeFileFailure(e));
    return;
  }
  int row = folderList_->currentRow();
  {
    // The folder is gone; the row that becomes current is shown below.
    QSignalBlocker quiet(folderList_);
    delete folderList_->takeItem(row);
    folderList_->setCurrentRow(-1);
  }
  if (folderList_->count() > 0) {
    folderList_->setCurrentRow(0);
  } else {
    removeFolderButton_->setEnabled(false);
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
      // Clearing runs this handler again, which enables the save button.
      box->setChecked(false);
      return;
    }
  }
  saveButton_->setEnabled(true);
}

}  // namespace quill
