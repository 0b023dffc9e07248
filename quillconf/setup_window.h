#pragma once
// fSetup, the settings editor's one window: the two option buttons that
// switch between the folder page and the behaviour page, stacked in one place.
// The pages hold their own controls and handlers.
#include <QDialog>
#include <array>

#include "settings/app_context.h"

class QRadioButton;

namespace quill {

class BehaviourPage;
class FolderPage;

enum class SetupPage { Folders, Behaviour };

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
  // The load without the shared start-up steps: both pages filled.
  void FillFromSettings();

  // Brings a page to the front, as its option button does.
  void ShowPage(SetupPage page);

  FolderPage& folderPage() { return *folderPage_; }
  BehaviourPage& behaviourPage() { return *behaviourPage_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetTabOrder();
  QWidget* PageWidget(SetupPage page) const;

  AppContext& ctx_;
  std::array<QRadioButton*, 2> pageButtons_{};
  FolderPage* folderPage_ = nullptr;
  BehaviourPage* behaviourPage_ = nullptr;
};

}  // namespace quill
