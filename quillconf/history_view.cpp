/*
 * Shows the past days of cleaning logs in one window: a stacked bar chart of bytes per day, totals
 * per day and per folder, the text of a picked day's log, and the runs of that day whose trashed
 * files can be put back. Reload summarizes the logs and refills the chart and both tables, which
 * leaves no day shown. ShowDay then fills the log and the list of runs and sets shownDay_, without
 * which AskRestore does nothing. A click on a bar or a table row leads to ShowDay, and a finished
 * restore goes through Reload and ShowDay again. HistoryKey opens or refreshes the window on F2.
 */
#include "quillconf/history_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

#include "engine/log_reader.h"
#include "gui/translation.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "run/log_view.h"
#include "run/run_restore.h"

namespace quill {

namespace {

// The zero-padded text, such as 2024-03-07, is also the key that matches summaries, bars and table
// rows. ShowDay splits it at the hyphens and the chart cuts off its first five characters, so a
// change of format must reach them too.
QString DayText(int year, int month, int day) {
  return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

QString Shown(std::int64_t bytes) { return gui::Tr(ShownBytes(bytes)); }

// The most of a day's log the window shows as text.
constexpr std::size_t kMostShownLogBytes = 4 << 20;

// The smallest of 1, 2, 5 times a power of ten that is at least value.
std::int64_t RoundUp(std::int64_t value) {
  // For 19 the tries 1, 2, 5 and 10 are too small and 20 is returned. Zero or less gives 1.
  std::int64_t step = 1;
  for (;;) {
    for (std::int64_t m : {1, 2, 5})
      if (m * step >= value) return m * step;
    step *= 10;
  }
}

QTableWidgetItem* Number(std::int64_t value) {
  auto* item = new QTableWidgetItem(QString::number(value));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidgetItem* Bytes(std::int64_t value) {
  auto* item = new QTableWidgetItem(Shown(value));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The tip gives the plain byte count behind the text with its unit.
  item->setToolTip(QString::number(value));
  return item;
}

// The tally's columns, from "実行" on, starting at column first.
void FillTally(QTableWidget* table, int row, int first, const LogTally& t) {
  // The row must already be inserted, and the order here must match TallyHeaders, since nothing
  // else ties a figure to its heading. The table takes ownership of the items.
  table->setItem(row, first, Number(t.runs));
  table->setItem(row, first + 1, Number(t.filesExamined));
  table->setItem(row, first + 2, Number(t.filesDeleted));
  table->setItem(row, first + 3, Number(t.filesTrashed));
  table->setItem(row, first + 4, Bytes(t.bytesFreed));
  table->setItem(row, first + 5, Bytes(t.bytesTrashed));
  table->setItem(row, first + 6, Number(t.filesRestored));
  table->setItem(row, first + 7, Number(t.filesProtected));
  table->setItem(row, first + 8, Number(t.errors));
}

// Every column as wide as its heading and its widest figure, in either
// language; the column given stretches over what is left (the folder, whose
// paths may be long, shortened in the middle with the whole path as tip).
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers, const char* name, int stretching) {
  auto* table = new QTableWidget(0, headers.size(), parent);
  table->setObjectName(QLatin1String(name));
  table->setHorizontalHeaderLabels(headers);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setTextElideMode(Qt::ElideMiddle);
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
  QHeaderView* header = table->horizontalHeader();
  // Fixed keeps the user from dragging the widths, while FitColumns can still set them from code.
  // The stretching column is named afterwards, because this call sets the mode of all sections.
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionResizeMode(stretching, QHeaderView::Stretch);
  return table;
}

// Air between a column's text and its neighbour's, beyond the style's margin.
constexpr int kColumnAir = 8;

// Each column as wide as its heading and its widest text, with air.
void FitColumns(QTableWidget* table) {
  // The widths are measured afresh from the contents here, so the air added below does not pile up
  // when Reload fits the same table again.
  table->resizeColumnsToContents();
  QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < table->columnCount(); ++c)
    if (header->sectionResizeMode(c) != QHeaderView::Stretch) header->resizeSection(c, header->sectionSize(c) + kColumnAir);
}

// The width at which a table shows all its columns without scrolling: the
// stretching one with its heading whole and up to 40 characters of its text.
int WholeWidth(const QTableWidget* table) {
  // FitColumns has to run first, because the fixed columns are counted at their present size. Room
  // for the vertical scroll bar is included whether or not it is showing.
  int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
  const QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < table->columnCount(); ++c) {
    if (header->sectionResizeMode(c) != QHeaderView::Stretch) {
      width += header->sectionSize(c);
      continue;
    }
    int text = 0;
    for (int row = 0; row < table->rowCount(); ++row)
      if (const QTableWidgetItem* item = table->item(row, c))
        text = std::max(text, table->fontMetrics().horizontalAdvance(item->text()) + 12);
    const QString heading = table->horizontalHeaderItem(c)->text();
    // The cap keeps one long path from forcing a huge window, and the heading sets the floor. With
    // a heading of 60 pixels, text of 500 and an average character of 7, this adds max(84,
    // min(512, 280)), which is 280.
    width += std::max(header->fontMetrics().horizontalAdvance(heading) + 24,
                      std::min(text, 40 * table->fontMetrics().averageCharWidth()));
  }
  return width;
}

// Deleted files and the bytes they freed stand apart from the files moved to
// the trash and theirs: those are recoverable and free nothing yet.
QStringList TallyHeaders() {
  return {gui::Tr("実行"), gui::Tr("検査"), gui::Tr("削除数"), gui::Tr("ごみ箱"),
          gui::Tr("解放"), gui::Tr("元に戻せる"), gui::Tr("元に戻した"), gui::Tr("保護"), gui::Tr("エラー")};
}
// Must equal the number of entries in TallyHeaders and of cells set by FillTally. The day table
// puts its state column right after them, at kTallyColumns + 1.
constexpr int kTallyColumns = 9;

// A square of a chart's colour before its caption in the legend.
QLabel* Swatch(QWidget* parent, QRgb colour) {
  QPixmap square(12, 12);
  square.fill(QColor(colour));
  auto* label = new QLabel(parent);
  label->setPixmap(square);
  return label;
}

}  // namespace

// ---- the chart ----

BytesChart::BytesChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("historyChart"));
  setMinimumHeight(180);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(gui::Tr("日ごとの解放バイト数とごみ箱に移したバイト数"));
}

void BytesChart::SetBars(std::vector<Bar> bars) {
  bars_ = std::move(bars);
  // The old index would point at another day among the new bars.
  selected_ = -1;
  update();
}

void BytesChart::Select(int index) {
  // An index of -1 matches no bar and so clears the highlight. No signal is emitted, so ShowDay
  // can call this without being called back.
  selected_ = index;
  update();
}

QRect BytesChart::PlotArea() const {
  // The left margin holds the axis labels and the space below holds the dates. Both sides stay at
  // least one pixel, so a tiny window never gives a slot of zero width to divide by.
  const QFontMetrics metrics(font());
  const int left = metrics.horizontalAdvance(QStringLiteral("1000 KB")) + 12;
  return QRect(left, 8, std::max(1, width() - left - 8), std::max(1, height() - metrics.height() - 20));
}

std::int64_t BytesChart::Scale() const {
  // Starting at 1 keeps the scale above zero when no day has any bytes, as HeightOf divides by it.
  // The two parts of a bar are added because they are drawn stacked.
  std::int64_t most = 1;
  for (const Bar& bar : bars_) most = std::max(most, bar.bytes + bar.trashedBytes);
  // Round in the unit the labels use (bytes, KB, MB, ...), so that they read 20 MB, not 19 MB.
  std::int64_t unit = 1;
  while (most / unit >= 1024 && unit < (std::int64_t(1) << 40)) unit *= 1024;
  // The division rounds up to whole units before RoundUp picks a round figure. A highest day of 19
  // MB gives a unit of 1 MB, then 19, then 20, so the top is 20 MB.
  const std::int64_t top = RoundUp((most + unit - 1) / unit) * unit;
  // An odd top (1 or 5 bytes) would put the half line between two whole bytes.
  return top % 2 == 0 ? top : 2 * top;
}

QStringList BytesChart::AxisLabels() const {
  QStringList labels;
  for (int part = 0; part <= 2; ++part) labels << Shown(Scale() * part / 2);
  return labels;
}

// A part that holds anything keeps a sliver, so it never looks like nothing.
int BytesChart::HeightOf(std::int64_t bytes) const {
  // On a plot 200 pixels high with a top of 20 MB, 5 MB gives 50 pixels.
  const int h = int(double(PlotArea().height()) * double(bytes) / double(Scale()));
  return bytes > 0 ? std::max(h, 2) : 0;
}

QRect BytesChart::FreedRect(int index) const {
  // An index outside the bars gives an empty rectangle, which TrashedRect and BarRect recognize by
  // its width of 0. A real bar is at least one pixel wide, even on a day without bytes.
  if (index < 0 || index >= static_cast<int>(bars_.size())) return {};
  const QRect area = PlotArea();
  const double slot = double(area.width()) / bars_.size();
  // Each start is worked out from the fractional slot, so rounding does not add up along the
  // chart. With 640 pixels for 30 bars the slot is 21.33, and bar 4 starts at offset 85 and is 19
  // wide, drawn one pixel further in to leave a gap.
  const int x = area.left() + int(slot * index);
  const int w = std::max(1, int(slot) - 2);
  const int h = HeightOf(bars_[static_cast<std::size_t>(index)].bytes);
  return QRect(x + 1, area.bottom() - h + 1, w, h);
}

QRect BytesChart::TrashedRect(int index) const {
  const QRect freed = FreedRect(index);
  if (freed.width() == 0) return {};
  const int h = HeightOf(bars_[static_cast<std::size_t>(index)].trashedBytes);
  // Stacked on top of the freed part. If nothing was freed, that part has no height and its top
  // lies at the baseline, so this one starts there.
  return QRect(freed.left(), freed.top() - h, freed.width(), h);
}

QRect BytesChart::BarRect(int index) const {
  const QRect freed = FreedRect(index), trashed = TrashedRect(index);
  if (freed.width() == 0) return {};
  return QRect(freed.left(), freed.top() - trashed.height(), freed.width(), freed.height() + trashed.height());
}

void BytesChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QRect area = PlotArea();
  const QFontMetrics metrics(font());
  p.setPen(palette().color(QPalette::Mid));
  // Gridlines and their values at 0, half and the top of the scale.
  const QStringList labels = AxisLabels();
  // The three steps must match those of AxisLabels, whose texts are taken by the same index.
  for (int part = 0; part <= 2; ++part) {
    const int y = area.bottom() - area.height() * part / 2;
    p.setPen(QPen(palette().color(QPalette::Mid), 1, part == 0 ? Qt::SolidLine : Qt::DotLine));
    p.drawLine(area.left(), y, area.right(), y);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(0, y - metrics.height() / 2, area.left() - 6, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
               labels[part]);
  }
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const Bar& bar = bars_[static_cast<std::size_t>(i)];
    const QRect r = BarRect(i);
    auto fill = [&](const QRect& part, QRgb rgb) {
      const QColor color = i == selected_ ? QColor(rgb).darker(140) : QColor(rgb);
      // Hatching marks a day whose log is damaged, where the figures count only up to the damage.
      // A part of no height is skipped.
      if (part.height() > 0) p.fillRect(part, bar.damaged ? QBrush(color, Qt::BDiagPattern) : QBrush(color));
    };
    fill(FreedRect(i), kFreedColour);
    fill(TrashedRect(i), kTrashedColour);
    if (i == selected_) {
      p.setPen(QPen(palette().color(QPalette::Highlight), 2));
      // The frame takes the full height of the plot, so a selected day with no bytes can still be
      // seen.
      p.drawRect(QRect(r.left(), area.top(), r.width(), area.height()).adjusted(0, 0, -1, -1));
    }
    // Every fifth day and the last carry their date.
    const bool labelled = (static_cast<int>(bars_.size()) - 1 - i) % 5 == 0;
    // Counting goes back from the newest bar, so that one is sure of its date. Of 30 bars, those
    // at 29, 24, 19, 14, 9 and 4 are labelled.
    if (labelled) {
      p.setPen(palette().color(QPalette::Text));
      // Drops the year: 2024-03-07 becomes 03/07.
      const QString text = bar.day.mid(5).replace(u'-', u'/');
      const int cx = r.center().x();
      const int tw = metrics.horizontalAdvance(text);
      p.drawText(QRect(cx - tw, area.bottom() + 4, tw * 2, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    }
  }
}

void BytesChart::mousePressEvent(QMouseEvent* event) {
  const QRect area = PlotArea();
  const QPoint at = event->position().toPoint();
  // Only the horizontal position counts, so a day with a low bar or none can be clicked anywhere
  // in its column. The test for no bars also guards the division below.
  if (bars_.empty() || at.x() < area.left() || at.x() > area.right()) return;
  const int index = int(double(at.x() - area.left()) / (double(area.width()) / bars_.size()));
  if (index >= 0 && index < static_cast<int>(bars_.size())) emit DayClicked(index);
}

// ---- the window ----

HistoryView::HistoryView(std::string programDirectory, QWidget* parent)
    : QDialog(parent), programDirectory_(std::move(programDirectory)) {
  setObjectName(QStringLiteral("historyView"));
  setWindowTitle(gui::Tr("Quillsweep の履歴"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(
      gui::Tr("過去30日間に解放したバイト数と、ごみ箱に移したバイト数（日をクリックするとその日の記録を表示します）"), this);
  layout->addWidget(heading);
  auto* legend = new QHBoxLayout;
  legend->addWidget(Swatch(this, BytesChart::kFreedColour));
  legend->addWidget(new QLabel(gui::Tr("解放（削除したファイル）"), this));
  legend->addSpacing(16);
  legend->addWidget(Swatch(this, BytesChart::kTrashedColour));
  legend->addWidget(new QLabel(gui::Tr("ごみ箱（元に戻せるファイル、まだ解放されていません）"), this));
  legend->addStretch(1);
  layout->addLayout(legend);
  chart_ = new BytesChart(this);
  layout->addWidget(chart_, 2);

  // The two tables take turns in one place: side by side they would not fit
  // a small screen with every column whole.
  auto* splitter = new QSplitter(Qt::Vertical, this);
  tables_ = new QTabWidget(splitter);
  tables_->setObjectName(QStringLiteral("historyTables"));
  // The date is column 0, the tally starts at 1 and the state comes last and stretches. In the
  // folder table the folder itself is column 0 and stretches.
  days_ = MakeTable(tables_, QStringList{gui::Tr("日付")} + TallyHeaders() + QStringList{gui::Tr("状態")}, "historyDays",
                    kTallyColumns + 1);
  folders_ = MakeTable(tables_, QStringList{gui::Tr("フォルダ")} + TallyHeaders(), "historyFolders", 0);
  days_->setAccessibleName(gui::Tr("日ごとの集計"));
  folders_->setAccessibleName(gui::Tr("フォルダごとの集計"));
  tables_->addTab(days_, gui::Tr("日ごとの集計"));
  tables_->addTab(folders_, gui::Tr("フォルダごとの集計"));
  log_ = new QPlainTextEdit(splitter);
  log_->setObjectName(QStringLiteral("historyLog"));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setAccessibleName(gui::Tr("その日の記録"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  log_->setFont(mono);
  // Below the day's log: its runs that moved files to the trash, each with "元に戻す".
  auto* restorePart = new QWidget(splitter);
  auto* restoreLayout = new QVBoxLayout(restorePart);
  restoreLayout->setContentsMargins(0, 0, 0, 0);
  restoreHeading_ = new QLabel(
      gui::Tr("この日にファイルをごみ箱に移した実行（元に戻す前に、戻るファイルと戻らない理由を表示します）"), restorePart);
  restoreLayout->addWidget(restoreHeading_);
  restoreRuns_ = MakeTable(restorePart, {gui::Tr("実行番号"), gui::Tr("開始"), gui::Tr("ごみ箱に残るファイル"), QString()},
                           "historyRestoreRuns", 1);
  restoreRuns_->setAccessibleName(gui::Tr("ごみ箱に移したファイルのある実行"));
  restoreRuns_->setTabKeyNavigation(false);  // Tab goes on to each run's button
  restoreLayout->addWidget(restoreRuns_);
  splitter->addWidget(tables_);
  splitter->addWidget(log_);
  splitter->addWidget(restorePart);
  // Hidden until ShowRestoreRuns finds a run to offer.
  restorePart->setVisible(false);
  layout->addWidget(splitter, 3);
  notes_ = new QLabel(this);
  notes_->setObjectName(QStringLiteral("historyNotes"));
  notes_->setWordWrap(true);
  // The notes contain file paths and error texts, which must not be taken for markup.
  notes_->setTextFormat(Qt::PlainText);
  layout->addWidget(notes_);

  connect(chart_, &BytesChart::DayClicked, this, [this](int index) { ShowDayAt(index); });
  connect(days_, &QTableWidget::cellClicked, this, [this](int row, int) {
    // Column 0 holds the day in the form of DayText, which is what ShowDay expects.
    if (auto* item = days_->item(row, 0)) ShowDay(item->text());
  });
  // Comes after all the widgets exist, since it fills them, and before the resize, since it sets
  // the tables' minimum widths that the size hint depends on.
  Reload();
  resize(std::max(900, sizeHint().width()), 680);
}

void HistoryView::Reload() {
  // Read once, so the summary and the bars agree on which day is today even if midnight passes
  // meanwhile.
  const double now = NowOleDate();
  try {
    summary_ = SummarizeLogs(programDirectory_, kDays, now);
  } catch (const QuillError& e) {
    // A failure becomes an empty summary with one unread entry, so the code below needs no special
    // case and the notes give the reason.
    summary_ = LogSummary{};
    summary_.unread.push_back(UnreadLog{programDirectory_, e.message()});
  }
  // The pointers lead into summary_.days, which must not change while this map is in use.
  std::map<QString, const DaySummary*> byDay;
  for (const DaySummary& d : summary_.days) byDay[DayText(d.year, d.month, d.day)] = &d;

  std::vector<BytesChart::Bar> bars;
  // One bar per day from the oldest to today, with zeros for a day that has no summary.
  // HistoryKey::Open relies on the last bar being today.
  for (int back = kDays - 1; back >= 0; --back) {
    // OLE dates count local days, so whole days back keep the time of day.
    const LocalDateTime local = LocalFromOleDate(now - back);
    BytesChart::Bar bar;
    bar.day = DayText(local.year, local.month, local.day);
    if (auto found = byDay.find(bar.day); found != byDay.end()) {
      bar.bytes = found->second->tally.bytesFreed;
      bar.trashedBytes = found->second->tally.bytesTrashed;
      bar.damaged = found->second->damage.has_value();
    }
    bars.push_back(bar);
  }
  chart_->SetBars(std::move(bars));

  days_->setRowCount(0);
  for (const DaySummary& d : summary_.days) {
    const int row = days_->rowCount();
    days_->insertRow(row);
    days_->setItem(row, 0, new QTableWidgetItem(DayText(d.year, d.month, d.day)));
    FillTally(days_, row, 1, d.tally);
    days_->setItem(row, kTallyColumns + 1, new QTableWidgetItem(d.damage ? gui::Tr("破損: 壊れた位置まで集計") : QString()));
    // The tip is set on the item just placed in the cell, so this has to follow setItem.
    if (d.damage) days_->item(row, kTallyColumns + 1)->setToolTip(QString::fromStdString(d.damage->description));
  }
  folders_->setRowCount(0);
  for (const FolderSummary& f : summary_.folders) {
    const int row = folders_->rowCount();
    folders_->insertRow(row);
    folders_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(logview::ShowText(f.folder, false))));
    FillTally(folders_, row, 1, f.tally);
  }
  QString notes;
  if (summary_.days.empty()) notes = gui::Tr("この30日間の記録はありません。");
  for (const UnreadLog& u : summary_.unread)
    notes += (notes.isEmpty() ? QString() : QStringLiteral("\n")) + gui::Tr("集計できないファイル: ") +
             QString::fromStdString(logview::ShowText(u.path, false) + ": ") + gui::Tr(u.reason);
  notes_->setText(notes);
  notes_->setVisible(!notes.isEmpty());
  // From here on the view stands with no day shown, so a caller that wants to keep one must call
  // ShowDay after Reload.
  log_->clear();
  // No day is shown now, so no run of one is offered.
  shownDay_ = 0;
  restoreRuns_->setRowCount(0);
  restoreRuns_->parentWidget()->setVisible(false);
  // Every column whole at the window's narrowest.
  for (QTableWidget* table : {days_, folders_}) {
    FitColumns(table);
    table->setMinimumWidth(WholeWidth(table));
  }
}

void HistoryView::ShowDayAt(int index) {
  const auto& bars = chart_->bars();
  if (index < 0 || index >= static_cast<int>(bars.size())) return;
  ShowDay(bars[static_cast<std::size_t>(index)].day);
}

bool HistoryView::ShowDay(const QString& day) {
  // Text without exactly three parts is turned down before anything on screen changes. Otherwise
  // the result is true when the log could be shown, or when it could not but the day has a bar in
  // the chart.
  const QStringList parts = day.split(u'-');
  if (parts.size() != 3) return false;
  // Noon is far from both ends of the day, so a small rounding of the OLE fraction cannot lead to
  // the log of a neighbouring day.
  const LocalDateTime local{parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), 12, 0, 0};
  const auto& bars = chart_->bars();
  int index = -1;
  for (int i = 0; i < static_cast<int>(bars.size()); ++i)
    if (bars[static_cast<std::size_t>(i)].day == day) index = i;
  // A day outside the chart leaves index at -1, which highlights no bar.
  chart_->Select(index);
  // A day without a summary has no row to select, and the previous day's row would otherwise stay
  // marked. Selecting a row from code does not emit cellClicked, so ShowDay is not entered again.
  days_->clearSelection();
  for (int row = 0; row < days_->rowCount(); ++row)
    if (days_->item(row, 0)->text() == day) days_->selectRow(row);

  shownDay_ = OleDateFromLocal(local);
  ShowRestoreRuns(shownDay_);
  const std::string path = JoinPath(programDirectory_, LogFileName(OleDateFromLocal(local)));
  try {
    // Read as it is shown, and shown up to a few megabytes: the window stays quick on a day of huge runs.
    logview::StringSink text(kMostShownLogBytes);
    logview::WriteText(path, LogFile::Open(path, LogLinks::Refused), text);
    QString shown = QString::fromStdString(text.text);
    if (text.Full()) shown += QStringLiteral("\n") + gui::Tr("（長い記録のため、ここまでを表示しています。全体は quillsweep-log で表示できます。）");
    log_->setPlainText(shown);
    return true;
  } catch (const QuillError& e) {
    // A log that does not exist is an ordinary case and gets its own wording with the date; other
    // failures show their own message. Text read before the failure is not shown.
    log_->setPlainText(e.errnum() == ENOENT ? gui::Tr("この日の記録はありません。") + QStringLiteral(" (") + day + u')'
                                            : gui::Tr(e.message()));
    return index >= 0;
  }
}

void HistoryView::ShowRestoreRuns(double dayOle) {
  std::vector<TrashedRun> runs;
  try {
    runs = TrashedRuns(programDirectory_, dayOle);
  } catch (const QuillError&) {
    // A day without a readable log has nothing to restore; its log pane says why.
  }
  // Removing the rows also deletes the buttons of the day shown before.
  restoreRuns_->setRowCount(0);
  for (const TrashedRun& run : runs) {
    // A run with no files to put back gets no row and no button.
    if (run.files == 0) continue;
    const int row = restoreRuns_->rowCount();
    restoreRuns_->insertRow(row);
    restoreRuns_->setItem(row, 0, Number(static_cast<std::int64_t>(run.run)));
    restoreRuns_->setItem(row, 1, new QTableWidgetItem(run.started != 0 ? QString::fromStdString(logview::FormatDate(run.started))
                                                                        : QString()));
    restoreRuns_->setItem(row, 2, Number(run.files));
    auto* button = new QPushButton(gui::Tr("元に戻す"), restoreRuns_);
    button->setObjectName(QStringLiteral("restoreRun%1").arg(run.run));
    // The handler outlives both the loop and the local list of runs, so it captures a copy of the
    // number and not a reference to the run.
    const std::size_t number = run.run;
    connect(button, &QPushButton::clicked, this, [this, number] { AskRestore(number); });
    // The table owns the button from here and deletes it with its row.
    restoreRuns_->setCellWidget(row, 3, button);
  }
  FitColumns(restoreRuns_);
  // The buttons all carry the same text, so the first one's width serves for the column. Without a
  // row there would be no button to ask.
  if (restoreRuns_->rowCount() > 0)
    restoreRuns_->horizontalHeader()->resizeSection(
        3, std::max(restoreRuns_->horizontalHeader()->sectionSize(3),
                    restoreRuns_->cellWidget(0, 3)->sizeHint().width() + kColumnAir));
  // The parent widget holds the heading as well, so both appear and vanish together.
  restoreRuns_->parentWidget()->setVisible(restoreRuns_->rowCount() > 0);
}

RestoreDialog* HistoryView::AskRestore(std::size_t run) {
  if (shownDay_ == 0) return nullptr;
  // Keeps to one restore dialog at a time by discarding one that is still open. A closed one
  // deletes itself through WA_DeleteOnClose.
  delete restoreDialog_.data();
  restoreDialog_ = new RestoreDialog(programDirectory_, shownDay_, run, this);
  restoreDialog_->setAttribute(Qt::WA_DeleteOnClose);
  // Copied because Reload sets shownDay_ back to 0 before the handler below shows the day again.
  const double day = shownDay_;
  connect(restoreDialog_, &RestoreDialog::Restored, this, [this, day] {
    // What came back leaves the day's figures and its log at once.
    const LocalDateTime local = LocalFromOleDate(day);
    Reload();
    ShowDay(DayText(local.year, local.month, local.day));
  });
  // Returns at once, so the button's click handler has ended before a restore can lead to Reload,
  // which deletes that button.
  restoreDialog_->open();
  return restoreDialog_;
}

// ---- F2 ----

HistoryKey::HistoryKey(QWidget* mainWindow, std::string programDirectory)
    : mainWindow_(mainWindow), programDirectory_(std::move(programDirectory)) {
  // Installed on the application, so F2 is noticed whichever widget has the focus. The
  // QApplication must exist before this object and outlive it, as the destructor uses it too.
  qApp->installEventFilter(this);
}

HistoryKey::~HistoryKey() {
  qApp->removeEventFilter(this);
  delete window_.data();
}

HistoryView* HistoryKey::Open() {
  if (!window_) {
    window_ = new HistoryView(programDirectory_, mainWindow_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // The constructor has already run Reload, so the bars are there and the last one is today.
    window_->ShowDay(window_->chart()->bars().back().day);  // today, until the user picks another day
  } else {
    // A window already open is used again with fresh figures, and the day it showed is cleared.
    window_->Reload();
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_;
}

bool HistoryKey::eventFilter(QObject* watched, QEvent* event) {
  // Qt can pass one key press to the native window object as well as to a widget, and the widget
  // test keeps it from being acted on twice. While a modal dialog is up the key is left to it. The
  // type is checked first because the cast holds only for key events.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 &&
      watched->isWidgetType() && !QApplication::activeModalWidget()) {
    Open();
    // The key press ends here and does not reach the widget.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quill
