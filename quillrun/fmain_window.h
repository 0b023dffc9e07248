#pragma once
// fMain: the deleter's small always-on-top strip. It only shows what the
// run tells it and reports button clicks; the run lives in run_driver.
//
// The run calls it from a thread of its own while the window's thread keeps
// the strip painted: the texts of the labels are handed over and painted by
// the window's thread at most every kPaintMs, always the latest ones. So a
// burst of fast steps costs the run nothing but a hand-over, and a step that
// lasts longer than kPaintMs shows its own text while it lasts. Called on the
// window's own thread (the tests do), each change is painted at once.
#include <QTimer>
#include <QWidget>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "run/run_display.h"

class QEventLoop;
class QLabel;
class QPushButton;

namespace quill {

class WindowPlaces;

class FMainWindow : public QWidget, public RunWindow {
 public:
  static constexpr int kPaintMs = 40;

  // With places, the strip stands clear of the strips of other running
  // copies, and keeps where it stands there for later ones.
  explicit FMainWindow(WindowPlaces* places = nullptr);

  // Messages in the language of the windows (gui::Translations).
  void ShowPhase(PhaseLine line, const Message& text) override;
  void ShowFolder(const Message& text) override;
  void ShowProgress(const std::string& text) override;
  void PlaceAndShow(double leftPercent, double topPercent) override;
  void ShowButtons(bool visible) override;
  void ShowLockWait(const std::string& path) override;
  void EndLockWait() override;
  StripButton WaitForEvents(std::uint32_t timeoutMs) override;

  QLabel* phaseLabel(PhaseLine line) const { return labels_[line == PhaseLine::Upper ? kUpper : kLower]; }
  QLabel* folderLabel() const { return labels_[kFolder]; }
  QLabel* fileLabel() const { return labels_[kFile]; }
  QPushButton* button(StripButton which) const { return which == StripButton::StopWaiting ? skip_ : cancel_; }

  // Runs work on the window's thread and waits for it (at once when called there).
  void OnWindowThread(const std::function<void()>& work);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  enum Slot { kUpper, kLower, kFolder, kFile, kSlots };

  bool OnOwnThread() const;
  void RecordPlace();
  void Click(StripButton which);
  void Hand(Slot slot, const std::string& text);
  void PaintSoon();
  void PaintNow();
  void WaitUntilExposed();
  void SetIcon();

  WindowPlaces* places_;
  std::array<QLabel*, kSlots> labels_{};
  QPushButton* skip_;    // comCTRL(1)
  QPushButton* cancel_;  // comCTRL(2)

  std::mutex mutex_;  // guards what the two threads share: the texts handed over and the click
  std::array<std::string, kSlots> handed_;
  std::array<std::string, kSlots> beforeLockWait_;  // what a lock's wait covers up
  std::array<bool, kSlots> changed_{};
  bool paintQueued_ = false;
  StripButton clicked_ = StripButton::None;
  std::condition_variable clickedSignal_;

  std::optional<std::uint32_t> paintedAt_;  // clock().TickCount() of the last paint
  QTimer paintTimer_;
  QEventLoop* waiting_ = nullptr;
  bool iconSet_ = false;
};

}  // namespace quill
