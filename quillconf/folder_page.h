#pragma once
// picFrame(0), the folder page: the folders that Quillrun cleans, each
// folder's four options and program rows, saving, and the preview of what the
// program would delete. The rules live in the core; this holds the wiring.
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "engine/working_list.h"
#include "platform/message.h"
#include "settings/app_context.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace quill {

class FirstSeenStore;

// The four options of a folder, in the order of their fields and boxes.
enum class FolderOption { SubfolderFiles, DeleteSubfolders, IgnoreUserProtection, IgnoreSystemProtection };
inline constexpr int kFolderOptionCount = 4;

class FolderPage : public QWidget {
  Q_OBJECT

 public:
  // One per row of the page's control table.
  enum Control : int {
    kFoldersHeading, kSubfolderFilesBox, kDeleteSubfoldersBox, kIgnoreUserBox, kIgnoreSystemBox,
    kFolderList, kAddFolder, kRemoveFolder,
    kCodeHeading, kCopy, kPaste, kCodeList, kFilesHeading, kFileList,
    kInsertRow, kRewriteRow, kRemoveRows, kSave, kRestore, kPreview, kCount,
    kControlCount
  };

  FolderPage(AppContext& ctx, QWidget* parent);
  ~FolderPage() override;

  // The end of the window's load: the folders of Code.lst listed, the first shown.
  void Fill();
  // What the preview button runs; public so that a driver can time it.
  void Preview();

  // The rows of the code list, each followed by end (a carriage return, as
  // LoadedCode keeps them); only the selected ones unless all is true.
  std::string CollectCodeText(bool all, char end = '\r') const;
  const std::string& loadedCode() const { return loadedCode_; }
  // The page's controls that take the focus, in tab order.
  std::vector<QWidget*> TabChain() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Connect();

  // Folder list and options.
  void ShowSelectedFolder();
  void AddFolder();
  void RemoveFolder();
  void OnOptionChanged(FolderOption option);
  void SetFolderControlsEnabled(bool enabled);
  // False, with the reason shown, while Code.lst is damaged.
  bool CodeFileWritable();
  int InsertFolderRow(const std::string& folder);
  std::string SelectedFolder() const;
  bool HasSelectedFolder() const;
  QCheckBox* Box(FolderOption option) const { return optionBoxes_[static_cast<std::size_t>(option)]; }
  bool Ticked(FolderOption option) const;
  std::int16_t OptionValue(FolderOption option) const;

  // Code rows.
  void ApplySelectionRule();
  void MakeCodeRowCurrent(int row);
  std::vector<std::string> CodeRows() const;
  void InsertRow();
  void RewriteRow();
  void RemoveRows();
  void CopyRows();
  void PasteRows();
  void RestoreRows();
  void SaveFolder();
  void CountRows();

  AppContext& ctx_;
  std::unique_ptr<FirstSeenStore> firstSeen_;

  std::string loadedCode_;
  bool loadingFolder_ = false;
  // False while no folder is selected and the controls that need one are off.
  bool folderControlsEnabled_ = true;

  // The error the last preview met, as the run logs it for the folder; empty when none.
  Message previewError_;
  // The preview's hidden working lists and result list.
  WorkingLists previewLists_;
  WorkingList previewResult_{true};

  std::vector<QWidget*> controls_;
  std::array<QCheckBox*, kFolderOptionCount> optionBoxes_{};
  QListWidget* folderList_ = nullptr;
  QPushButton* addFolderButton_ = nullptr;
  QPushButton* removeFolderButton_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* pasteButton_ = nullptr;
  QListWidget* codeList_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QPushButton* insertRowButton_ = nullptr;
  QPushButton* rewriteRowButton_ = nullptr;
  QPushButton* removeRowsButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* restoreButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QPushButton* countButton_ = nullptr;
};

}  // namespace quill
