#pragma once
// fMain: the deleter's small always-on-top strip. It only shows what the
// run tells it and reports button clicks; the run lives in run_driver.
#include <QElapsedTimer>
#include <QWidget>

#include "quillrun/run_display.h"

class QEventLoop;
class QLabel;
class QPushButton;

namespace quill {

class FMainWindow : public QWidget, public RunWindow {
 public:
  FMainWindow();

  void ShowPhase(int line, const std::string& text) override;
  void ShowFolder(const std::string& text) override;
  void ShowProgress(const std::string& text) override;
  void PlaceAndShow(double leftPercent, double topPercent) override;
  void ShowButtons(bool visible) override;
  int WaitForEvents(std::uint32_t timeoutMs) override;

  QLabel* phaseLabel(int line) const { return line == 0 ? label0_ : label1_; }
  QLabel* folderLabel() const { return lbFolder_; }
  QLabel* fileLabel() const { return lbFile_; }
  QPushButton* button(int index) const { return index == 1 ? skip_ : cancel_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Click(int index);
  void SetText(QLabel* label, const std::string& text);
  void FlushFileText();

  QLabel* label0_;
  QLabel* lbFolder_;
  QLabel* label1_;
  QLabel* lbFile_;
  QPushButton* skip_;    // comCTRL(1)
  QPushButton* cancel_;  // comCTRL(2)
  // lbFile changes once per file; it is painted at most every few
  // milliseconds, which the eye cannot tell from every time.
  std::string pendingFile_;
  bool filePending_ = false;
  QElapsedTimer filePainted_;
  int clicked_ = 0;
  QEventLoop* waiting_ = nullptr;
};

}  // namespace quill
