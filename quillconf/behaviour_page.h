#pragma once
// picFrame(1), the behaviour page: the deleter window's place, its waiting
// time and the user's protected names with a reason each. Nothing is written
// before the write button; the code file is never touched here.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "settings/app_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace quill {

// The three bars of the page, in the order of their rows.
enum class Bar { Left, Top, WaitTime };
inline constexpr int kBarCount = 3;

class BehaviourPage : public QWidget {
  Q_OBJECT

 public:
  // One per row of the page's control table.
  enum Control : int {
    kPlaceHeading, kLeftCaption, kLeftValue, kLeftUnit, kLeftBar,
    kTopCaption, kTopValue, kTopUnit, kTopBar,
    kWaitHeading, kWaitCaption, kWaitValue, kWaitUnit, kWaitBar,
    kNamesHeading, kNameList, kAddName, kRemoveName, kReasonCaption, kReasonBox,
    kBuiltInList, kBuiltInNote, kUseTrash, kNotify, kWrite,
    kControlCount
  };

  BehaviourPage(AppContext& ctx, QWidget* parent);

  // Fills the page from the settings store at start-up; nothing is unsaved then.
  void Load();

  // The reasons, parallel to the rows of the name list.
  const std::vector<std::string>& reasons() const { return reasons_; }
  // The page's controls that take the focus, in tab order.
  std::vector<QWidget*> TabChain() const;

 private:
  void Connect();
  QScrollBar* BarOf(Bar bar) const { return bars_[static_cast<std::size_t>(bar)]; }

  void ShowBarValue(Bar bar, int value, bool repaintNow);
  void SelectName(int row);
  int SelectedName() const;
  void ShowReason();
  void StoreReason();
  void AddProtectedName();
  void RemoveProtectedName();
  void WriteBehaviour();

  AppContext& ctx_;
  // Hidden, parallel to the name list: index i holds the reason of row i.
  std::vector<std::string> reasons_;

  std::vector<QWidget*> controls_;
  std::array<QScrollBar*, kBarCount> bars_{};
  std::array<QLabel*, kBarCount> barValues_{};
  QListWidget* nameList_ = nullptr;
  QPushButton* addNameButton_ = nullptr;
  QPushButton* removeNameButton_ = nullptr;
  QLineEdit* reasonBox_ = nullptr;
  QListWidget* builtInList_ = nullptr;
  QPushButton* writeButton_ = nullptr;
  // The two switches of "System" beside the layout: "UseTrash", "Notify".
  std::array<QCheckBox*, 2> switches_{};
};

}  // namespace quill
