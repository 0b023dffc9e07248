#pragma once
// The history of what Quillrun freed: a bar chart of the bytes freed on each
// of the last 30 days, the summary of the daily logs by day and by folder,
// and the log of the day chosen. A window of its own beside the editor's,
// opened by F2 (or "--history DAY"), so the editor's pages keep their layout.
#include <QColor>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/log_summary.h"
#include "quillconf/restore_dialog.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace quill {

// One bar per day, oldest on the left; painted by hand, no chart library.
// The bytes freed (files deleted) stand at the bottom of a bar, the bytes
// moved to the trash (recoverable, not freed) on top of them in a colour of
// their own.
class BytesChart : public QWidget {
  Q_OBJECT

 public:
  struct Bar {
    QString day;  // "2026-12-20"
    std::int64_t bytes = 0;         // freed
    std::int64_t trashedBytes = 0;  // moved to the trash
    bool damaged = false;
  };
  static constexpr QRgb kFreedColour = 0x3a7bd5;
  static constexpr QRgb kTrashedColour = 0xe0a030;
  explicit BytesChart(QWidget* parent = nullptr);
  void SetBars(std::vector<Bar> bars);
  const std::vector<Bar>& bars() const { return bars_; }
  void Select(int index);
  int selected() const { return selected_; }
  // The area of bar index, in widget coordinates (for tests and clicks): the
  // whole bar, its part of the freed bytes and its part of the trashed ones.
  QRect BarRect(int index) const;
  QRect FreedRect(int index) const;
  QRect TrashedRect(int index) const;
  // The values of the gridlines at 0, half and the top of the scale, as painted.
  QStringList AxisLabels() const;
  QSize sizeHint() const override { return {720, 220}; }

 signals:
  void DayClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect PlotArea() const;
  std::int64_t Scale() const;
  int HeightOf(std::int64_t bytes) const;

  std::vector<Bar> bars_;
  int selected_ = -1;
};

class HistoryView : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDays = 30;
  HistoryView(std::string programDirectory, QWidget* parent = nullptr);

  // Reads the logs of the last 30 days again.
  void Reload();
  // Selects the day ("2026-12-20") and shows its log; false when the day is
  // not among the last 30 and has no log to show.
  bool ShowDay(const QString& day);

  BytesChart* chart() const { return chart_; }
  QTabWidget* tables() const { return tables_; }
  QTableWidget* dayTable() const { return days_; }
  QTableWidget* folderTable() const { return folders_; }
  QPlainTextEdit* dayLog() const { return log_; }
  QLabel* notes() const { return notes_; }
  // The day's runs that moved files to the trash, each with "元に戻す".
  QTableWidget* restoreRuns() const { return restoreRuns_; }

  // "元に戻す" of run of the day shown: the files first, one question, then
  // the restore. nullptr when no day is shown.
  RestoreDialog* AskRestore(std::size_t run);

 private:
  void ShowDayAt(int index);
  void ShowRestoreRuns(double dayOle);

  std::string programDirectory_;
  LogSummary summary_;
  BytesChart* chart_ = nullptr;
  QTabWidget* tables_ = nullptr;
  QTableWidget* days_ = nullptr;
  QTableWidget* folders_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* notes_ = nullptr;
  QTableWidget* restoreRuns_ = nullptr;
  QLabel* restoreHeading_ = nullptr;
  double shownDay_ = 0;  // the OLE date of the day shown; 0 before one is
  QPointer<RestoreDialog> restoreDialog_;
};

// F2 anywhere in the editor opens the history view (or raises it).
class HistoryKey : public QObject {
 public:
  HistoryKey(QWidget* mainWindow, std::string programDirectory);
  ~HistoryKey() override;
  HistoryView* Open();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainWindow_;
  std::string programDirectory_;
  QPointer<HistoryView> window_;
};

}  // namespace quill
