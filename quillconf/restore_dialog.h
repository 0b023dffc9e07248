#pragma once
// "元に戻す" of the history view: the files a run moved to the trash, each
// with what a restore would do to it (put back, or why it stays), one
// question, then the restore and what came of it. The rules are the core's
// (run/run_restore.h); this window only shows them.
#include <QDialog>
#include <cstddef>
#include <string>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quill {

struct RestoreReport;

class RestoreDialog : public QDialog {
  Q_OBJECT

 public:
  // The run's number in the log of the local day of dayOle.
  RestoreDialog(std::string programDirectory, double dayOle, std::size_t run, QWidget* parent = nullptr);

  QTableWidget* files() const { return files_; }
  QLabel* question() const { return question_; }
  QPushButton* restoreButton() const { return restore_; }
  // Whether the restore has been carried out.
  bool restored() const { return restored_; }

 signals:
  // After the restore, for the view to read the log again.
  void Restored();

 private:
  void Preview();
  void Restore();
  void Show(const RestoreReport& report, bool planned);
  void OnlyClose();

  std::string programDirectory_;
  double dayOle_;
  std::size_t run_;
  bool restored_ = false;
  QLabel* question_ = nullptr;
  QTableWidget* files_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  QPushButton* restore_ = nullptr;
};

}  // namespace quill
