#pragma once
// fSetup, the settings editor's one window: the folder page (folder list,
// options, code rows, preview) and the behaviour page (deleter window place,
// waiting time, protected names). The rules live in the core; this class
// holds the wiring and the window's own state.
#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "engine/working_list.h"
#include "settings/app_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace quill {

class FirstSeenStore;

class SetupWindow : public QDialog {
  Q_OBJECT

 public:
  // Builds the controls in their start state; nothing is read yet.
  explicit SetupWindow(AppContext& ctx, QWidget* parent = nullptr);
  ~SetupWindow() override;

  // The window's load: start-up steps, then the window fills itself. False
  // when a start-up step ended the program (EndProgram) or the settings store
  // failed (its message shown); the window must not be shown then.
  bool Start();
  // Steps 4 to 9 of the load, without the shared start-up steps.
  void FillFromSettings();

  // The folder-page handlers, public so that drivers and tests can run them
  // the way a click does.
  void ShowPage(int index);
  void AddFolder();
  void RemoveFolder();
  void InsertRow();
  void RewriteRow();
  void RemoveRows();
  void CopyRows();
  void PasteRows();
  void RestoreRows();
  void SaveFolder();
  void Preview();
  void CountRows();
  // Behaviour page.
  void AddProtectedName();
  void RemoveProtectedName();
  void WriteBehaviour();

  // The rows of lstCode joined with a carriage return after each; only the
  // selected ones unless all is true.
  std::string CollectCodeText(bool all) const;
  const std::string& loadedCode() const { return loadedCode_; }
  const std::vector<std::string>& reasons() const { return lstNonText_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildWindow();
  void BuildFolderPage(QWidget* page);
  void BuildBehaviourPage(QWidget* page);
  void SetTabOrder();

  void ShowSelectedFolder();
  void OnOptionChanged(int index);
  void ApplySelectionRule();
  void MakeCodeRowCurrent(int row);
  void SetFolderControlsEnabled(bool enabled);
  std::string SelectedFolder() const;
  bool HasSelectedFolder() const;
  std::vector<std::string> CodeRows() const;
  std::int16_t OptionValue(int index) const;

  void LoadBehaviour();
  void ShowBarValue(int index, int value, bool repaintNow);
  void SelectName(int row);
  int SelectedName() const;
  void ShowReason();
  void StoreReason();

  AppContext& ctx_;
  std::unique_ptr<FirstSeenStore> firstSeen_;

  // The window's own state.
  std::string loadedCode_;
  bool loadingFolder_ = false;
  // False while no folder is selected and the controls that need one are off.
  bool folderControlsEnabled_ = true;

  // Hidden lists: the preview's working and result lists, the reasons.
  WorkingLists lstUser_;
  WorkingList lstDirFiles_{true};
  std::vector<std::string> lstNonText_;

  // Window.
  std::array<QRadioButton*, 2> opType_{};
  std::array<QWidget*, 2> picFrame_{};
  // Folder page.
  std::array<QCheckBox*, 4> chkOption_{};
  QListWidget* lstFolder_ = nullptr;
  QPushButton* comAdd_ = nullptr;
  QPushButton* comDel_ = nullptr;
  QPushButton* comCopy_ = nullptr;
  QPushButton* comPeast_ = nullptr;
  QListWidget* lstCode_ = nullptr;
  QListWidget* lstFiles_ = nullptr;
  QPushButton* comAddCode_ = nullptr;
  QPushButton* comRetake_ = nullptr;
  QPushButton* comRemove_ = nullptr;
  QPushButton* comSave_ = nullptr;
  QPushButton* comCancel_ = nullptr;
  QPushButton* comView_ = nullptr;
  QPushButton* comCount_ = nullptr;
  // Behaviour page.
  std::array<QScrollBar*, 3> scPersent_{};
  std::array<QLabel*, 3> lbValue_{};
  QListWidget* lstNonFile_ = nullptr;
  QPushButton* comAddNon_ = nullptr;
  QPushButton* comDelNon_ = nullptr;
  QLineEdit* teExample_ = nullptr;
  QListWidget* lstSysNon_ = nullptr;
  QPushButton* comSetup_ = nullptr;
};

}  // namespace quill
