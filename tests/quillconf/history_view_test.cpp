// The history view: the chart of bytes freed over the last 30 days, the
// summary tables, the day's log, and F2.
#include "platform/path_rules.h"
#include "quillconf/history_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cstdio>
#include <sys/stat.h>

#include "gui/translation.h"

#include "platform/clock.h"
#include "platform/ole_date.h"
#include "support/temp_dir.h"
#include "support/log_builder.h"
#include "support/trashed_file.h"

using namespace quill;
using namespace quill::testing;

namespace {

// Builds the record of one finished file in /tmp/work. The message decides how the view counts the
// size: with the default deletion text it goes to the freed bytes, and with the trash text that
// Logs passes for b.tmp it goes to the trashed bytes.
FileRecord Freed(const char* name, std::int32_t size, const char* message = "削除しました") {
  FileRecord r = File("/tmp/work", name, kStatusDone, message);
  r.size = size;
  return r;
}

// Names a day's log through the program's own LogFileName, so the tests follow its naming rule
// instead of repeating it. The hour is fixed at 9:00 while the test clock stands at 18:00, and the
// view still finds the file as that day's log.
std::string LogOf(int year, int month, int day) {
  return LogFileName(OleDateFromLocal({year, month, day, 9, 0, 0}));
}

// Today 3000 bytes freed (one file trashed), three days ago 1000 bytes in a
// log cut short after them, and a file of a log's name that is no log.
struct Logs {
  TempDir dir;
  // Fixes today as 2026-12-20, from which the view counts its 30 days back. The expected bar
  // positions and dates rest on this value.
  ManualClock clock{TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 18, 0, 0}))};
  Logs() {
    // The clock is handed over by address, so this object must outlive each use of it. The tests
    // declare Logs before the view, which means the view is destroyed first, with the clock still
    // in place.
    SetClock(&clock);
    WriteFile(JoinPath(dir.path(), LogOf(2026, 12, 20)),
              StartEntry() + Entry(Freed("a.tmp", 2000)) + Entry(Freed("b.tmp", 1000, "ごみ箱に移動しました")) +
                  Entry(DoneFolder("/tmp/work")) + Entry(DoneRun()));
    // The two stray bytes follow a complete record. The 1000 bytes of c.tmp therefore still count,
    // and the day is marked as damaged.
    WriteFile(JoinPath(dir.path(), LogOf(2026, 12, 17)), StartEntry() + Entry(Freed("c.tmp", 1000)) + "\x04\x05");
    // The name fits a log but the content does not. The view must mention the file in its notes
    // and give the day neither bytes nor a table row.
    WriteFile(JoinPath(dir.path(), LogOf(2026, 12, 15)), "not a log");
  }
  // The clock is a member and goes away with this object, so the global pointer to it is cleared
  // first.
  ~Logs() { SetClock(nullptr); }
};

// Drops the alpha byte, which QImage::pixel fills with 0xFF for an opaque pixel. The chart's
// colour constants carry no alpha, so an unmasked pixel would never equal them.
QRgb PixelAt(const QImage& image, QPoint at) { return image.pixel(at) & 0xFFFFFF; }

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test but supplies the rows for the slot of the same name without that ending.
class HistoryViewTest : public QObject {
  Q_OBJECT

 private slots:
  void chartAndTablesShowTheLastThirtyDays() {
    Logs logs;
    HistoryView view(logs.dir.path());
    const auto& bars = view.chart()->bars();
    QCOMPARE(int(bars.size()), 30);
    // The 30 days include today: ten days from 21 to 30 November and twenty in December. A bar's
    // index is 29 minus its age in days, so 12-17 is bar 26 and 12-15 is bar 25.
    QCOMPARE(bars.front().day, QStringLiteral("2026-11-21"));
    QCOMPARE(bars.back().day, QStringLiteral("2026-12-20"));
    // Today 2000 bytes freed and 1000 moved to the trash, which frees nothing.
    QCOMPARE(bars[29].bytes, std::int64_t(2000));
    QCOMPARE(bars[29].trashedBytes, std::int64_t(1000));
    QCOMPARE(bars[26].bytes, std::int64_t(1000));
    QCOMPARE(bars[26].trashedBytes, std::int64_t(0));
    QVERIFY(bars[26].damaged);
    QCOMPARE(bars[25].bytes, std::int64_t(0));

    QTableWidget* days = view.dayTable();
    // Unlike the chart, the table leaves out days without a readable log: 12-17 and 12-20 get
    // rows, 12-15 does not.
    QCOMPARE(days->rowCount(), 2);
    QStringList today;
    // Rows run from the oldest day to the newest, so row 1 is today.
    for (int c = 0; c < days->columnCount(); ++c) today << days->item(1, c)->text();
    // Sizes switch units at 1024: 2000 / 1024 = 1.95 is shown as 2.0 KB, while 1000 stays in
    // bytes. Column 4 counts files in the trash and column 7 files restored, which the restore
    // test checks again after a restore. The last column is empty because today's log is whole.
    QCOMPARE(today, (QStringList{"2026-12-20", "1", "2", "1", "1", "2.0 KB", "1000 バイト", "0", "0", "0", ""}));
    QCOMPARE(days->item(0, 10)->text(), QStringLiteral("破損: 壊れた位置まで集計"));
    QCOMPARE(view.folderTable()->rowCount(), 1);
    QCOMPARE(view.folderTable()->item(0, 0)->text(), QStringLiteral("/tmp/work"));
    QCOMPARE(view.folderTable()->item(0, 1)->text(), QStringLiteral("2"));
    QVERIFY2(view.notes()->text().contains(QString::fromStdString(LogOf(2026, 12, 15))), qPrintable(view.notes()->text()));
  }

  void barsArePaintedToScaleAndTheChosenDayStandsOut() {
    Logs logs;
    HistoryView view(logs.dir.path());
    view.show();
    BytesChart* chart = view.chart();
    // A fixed size keeps the bar heights the same on any desktop. It is set before the grab and
    // before the rectangles are read, because the rectangles are used as positions in the grabbed
    // image.
    chart->resize(600, 240);
    QImage before = chart->grab().toImage();
    const QRect full = chart->BarRect(29), third = chart->BarRect(26), empty = chart->BarRect(25);
    // The scale's top is 5 KB (the round number above 3000 bytes): bars keep their ratio.
    QVERIFY(full.height() > 0);
    // Today's 3000 bytes against 1000 should give three times the height. Heights are whole
    // pixels, and one pixel of rounding in the short bar counts three times here, hence the
    // tolerance of 3.
    QVERIFY2(qAbs(full.height() - 3 * third.height()) <= 3, qPrintable(QString("%1 vs %2").arg(full.height()).arg(third.height())));
    QCOMPARE(empty.height(), 0);
    // The freed part twice the trashed one above it, each in its colour.
    const QRect freed = chart->FreedRect(29), trashed = chart->TrashedRect(29);
    QVERIFY2(qAbs(freed.height() - 2 * trashed.height()) <= 3, qPrintable(QString("%1 vs %2").arg(freed.height()).arg(trashed.height())));
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the row below it.
    // Equality means the trashed part sits directly on the freed part, with neither gap nor
    // overlap.
    QCOMPARE(trashed.bottom() + 1, freed.top());
    const QRgb bar = PixelAt(before, freed.center());
    QCOMPARE(bar, BytesChart::kFreedColour);
    QCOMPARE(PixelAt(before, trashed.center()), BytesChart::kTrashedColour);
    // The empty bar has no height, so only its x is used, with y taken from the middle of today's
    // freed part. A pixel there in the bar colour would mean something was painted for a day
    // without bytes.
    QVERIFY(PixelAt(before, QPoint(empty.center().x(), freed.center().y())) != bar);

    QTest::mouseClick(chart, Qt::LeftButton, {}, full.center());
    QCOMPARE(chart->selected(), 29);
    // The chart is grabbed again because the first image predates the click. The same point must
    // now have another colour.
    QVERIFY(PixelAt(chart->grab().toImage(), freed.center()) != bar);
    QVERIFY2(view.dayLog()->toPlainText().contains(QStringLiteral("Run 1, started 2026-12-20")),
             qPrintable(view.dayLog()->toPlainText()));
    // The chart counts 30 days and the table two, so bar 29 has to be translated to row 1.
    QCOMPARE(view.dayTable()->currentRow(), 1);
  }

  // The gridlines stand at 0, half and the top of the scale, and each says the
  // size it stands at: a half between two whole bytes would read as the byte below.
  void theAxisNamesTheSizesItsLinesStandAt_data() {
    QTest::addColumn<qint64>("most");
    QTest::addColumn<qint64>("top");
    // The top is never below 2, so that half of it is still a whole byte. With nothing to show,
    // the lines stand at 0, 1 and 2.
    QTest::newRow("nothing") << qint64(0) << qint64(2);
    QTest::newRow("one byte") << qint64(1) << qint64(2);
    // A top of 5 would cover three bytes, but its half would be 2.5. The scale goes on to 10, with
    // its half at 5.
    QTest::newRow("three bytes") << qint64(3) << qint64(10);
    QTest::newRow("forty bytes") << qint64(40) << qint64(50);
    // From a kilobyte up the round numbers are counted in units of 1024: 3000 gives 5120, and its
    // half, 2560, is 2.5 KB.
    QTest::newRow("3000 bytes") << qint64(3000) << qint64(5 * 1024);
  }
  void theAxisNamesTheSizesItsLinesStandAt() {
    QFETCH(qint64, most);
    QFETCH(qint64, top);
    BytesChart chart;
    BytesChart::Bar bar;
    bar.day = QStringLiteral("2026-12-20");
    // Only the trashed part is set, so the scale has to take trashed bytes into account and not
    // just freed ones.
    bar.trashedBytes = most;
    chart.SetBars({bar});
    // The tops in the table are even, so top / 2 loses nothing. Labels are expected from the
    // bottom line upwards.
    const QStringList expected{gui::Tr(ShownBytes(0)), gui::Tr(ShownBytes(top / 2)), gui::Tr(ShownBytes(top))};
    QCOMPARE(chart.AxisLabels(), expected);
  }

  // In either language every heading and every figure shows whole, and both
  // tables show all their columns at the window's first size.
  void everyColumnShowsItsHeadingAndFiguresWhole_data() {
    QTest::addColumn<gui::Language>("language");
    QTest::newRow("Japanese") << gui::Language::Japanese;
    QTest::newRow("English") << gui::Language::English;
  }
  void everyColumnShowsItsHeadingAndFiguresWhole() {
    QFETCH(gui::Language, language);
    // Set up before the view is built, since the headings get their text while it is being built,
    // and destroyed after it.
    gui::Translations translations(language, QStringLiteral("quillconf"));
    Logs logs;
    // Figures as wide as they come, and a folder that freed less than a kilobyte.
    FileRecord small = File("/tmp/small", "small", kStatusDone, "削除しました", "/tmp/small");
    // Below 1024 the size is shown in bytes, with a unit word that differs between the languages.
    small.size = 512;
    // Sizes are 32-bit and signed, with a largest value of 2147483647, so two billion is close to
    // the biggest single file a record can hold.
    WriteFile(JoinPath(logs.dir.path(), LogOf(2026, 12, 19)),
              StartEntry() + Entry(Freed("big.iso", 2000000000)) + Entry(DoneFolder("/tmp/work")) + Entry(small) +
                  Entry(DoneFolder("/tmp/small")) + Entry(DoneRun()));
    HistoryView view(logs.dir.path());
    view.show();
    // Column widths are measured below, and they are settled only once the window has really been
    // laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (QTableWidget* table : {view.dayTable(), view.folderTable()}) {
      // A table on a hidden tab may still have its old geometry, so each one is brought to the
      // front and pending layout events are run before measuring.
      view.tables()->setCurrentWidget(table);
      QApplication::processEvents();
      QHeaderView* header = table->horizontalHeader();
      for (int c = 0; c < table->columnCount(); ++c) {
        const QString heading = table->horizontalHeaderItem(c)->text();
        // The extra 8 pixels for a heading and 6 for a cell leave room for margins. Headings and
        // cells are each measured with the font of the widget that draws them.
        QVERIFY2(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(heading) + 8,
                 qPrintable(heading + QStringLiteral(" is cut: %1 < %2 + 8").arg(header->sectionSize(c)).arg(header->fontMetrics().horizontalAdvance(heading))));
        for (int row = 0; row < table->rowCount(); ++row) {
          const QString text = table->item(row, c)->text();
          QVERIFY2(header->sectionSize(c) >= table->fontMetrics().horizontalAdvance(text) + 6,
                   qPrintable(heading + QStringLiteral(": ") + text + QStringLiteral(" is cut")));
        }
      }
      // A scroll range of zero means the columns together fit the visible width.
      QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
               qPrintable(table->objectName() + QStringLiteral(" needs scrolling to show all its columns")));
    }
    QTableWidget* folders = view.folderTable();
    // The row is looked up by its path, so the test does not depend on how the folders are sorted.
    const QList<QTableWidgetItem*> found = folders->findItems(QStringLiteral("/tmp/small"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QCOMPARE(folders->item(found[0]->row(), 5)->text(),
             language == gui::Language::English ? QStringLiteral("512 bytes") : QStringLiteral("512 バイト"));
  }

  void aDayIsShownByNameAndADayWithoutLogSaysSo() {
    Logs logs;
    HistoryView view(logs.dir.path());
    QVERIFY(view.ShowDay(QStringLiteral("2026-12-17")));
    QCOMPARE(view.chart()->selected(), 26);
    QVERIFY(view.dayLog()->toPlainText().contains(QStringLiteral("DAMAGED at byte")));
    // This day lies before the chart's first bar and has no log. ShowDay returns false, yet it
    // still replaces the log text and clears the selection to -1, so the previous day does not
    // stay on display.
    QVERIFY(!view.ShowDay(QStringLiteral("2026-10-01")));
    QVERIFY(view.dayLog()->toPlainText().startsWith(QStringLiteral("この日の記録はありません。")));
    QCOMPARE(view.chart()->selected(), -1);
  }

  // Today's log a named pipe: the window opens at once and names it with the
  // reason; a day's log too long to show whole is shown up to a bound.
  void aPipeInPlaceOfALogIsNamedAndALongLogIsCut() {
    Logs logs;
    const std::string today = JoinPath(logs.dir.path(), LogOf(2026, 12, 20));
    // mkfifo fails when the path already exists, so the log that Logs wrote has to go first.
    std::remove(today.c_str());
    QCOMPARE(mkfifo(today.c_str(), 0600), 0);
    // Opening a pipe for reading waits until someone writes, and nobody does here. A view that
    // opened the file without checking its type would hang in this constructor.
    HistoryView view(logs.dir.path());
    QVERIFY2(view.notes()->text().contains(QString::fromStdString(today)) &&
                 view.notes()->text().contains(QStringLiteral("通常のファイルではない")),
             qPrintable(view.notes()->text()));
    // The result is true even though the log cannot be read: the day has an entry, and the log
    // pane gives the reason.
    QVERIFY(view.ShowDay(QStringLiteral("2026-12-20")));
    QVERIFY2(view.dayLog()->toPlainText().contains(QStringLiteral("通常のファイルではない")),
             qPrintable(view.dayLog()->toPlainText()));

    // The pipe has to go before a regular file is written under its name, since opening a pipe for
    // writing waits for a reader.
    std::remove(today.c_str());
    std::string big = StartEntry();
    // The 42-character name alone adds up to about 2.5 million characters over 60000 records,
    // before anything else the log says of each file.
    for (int i = 0; i < 60000; ++i) big += Entry(Freed("a-rather-long-name-of-a-file-that-went.tmp", 10));
    WriteFile(today, big + Entry(DoneFolder("/tmp/work")) + Entry(DoneRun()));
    // The same view is asked again, so ShowDay must read the file afresh and not rely on what it
    // found when it was built.
    QVERIFY(view.ShowDay(QStringLiteral("2026-12-20")));
    const QString shown = view.dayLog()->toPlainText();
    QVERIFY2(shown.size() < 5 * 1024 * 1024, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.endsWith(QStringLiteral("全体は quillsweep-log で表示できます。）")));
  }

  // "元に戻す" of a run: the files first, each with what will become of it,
  // one question, then the restore, and the day's figures follow.
  void restoreShowsTheFilesAsksOnceAndPutsThemBack() {
    TempDir temp;
    const std::string data = temp / "data", work = temp / "work", programDir = temp / "program";
    // The trash of the user's home lies under this folder by the freedesktop rules, so it is
    // redirected before any file is trashed. The view's restore then looks where TrashForLog put
    // the files.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data));
    ManualClock clock{TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 18, 0, 0}))};
    SetClock(&clock);
    WriteFile(work + "/a.tmp", "alpha");
    WriteFile(work + "/b.tmp", "beta");
    RunRecord run = DoneRun();
    // The run starts one second before its files are trashed, so the times in the log are in the
    // order a real run would give.
    run.startTime = NowOleDate();
    clock.AdvanceSeconds(1);
    const FileRecord a = TrashForLog(data, work, "a.tmp"), b = TrashForLog(data, work, "b.tmp");
    QCOMPARE(a.status, kStatusDone);
    WriteFile(JoinPath(programDir, LogOf(2026, 12, 20)),
              StartEntry() + Entry(a) + Entry(b) + Entry(DoneFolder(work)) + Entry(run));
    // Takes the original place of b.tmp after it was trashed. The restore must leave this newer
    // file alone, which is why just one of the two files can go back.
    WriteFile(work + "/b.tmp", "a newer b");
    clock.AdvanceSeconds(60);

    HistoryView view(programDir);
    QVERIFY(view.ShowDay(QStringLiteral("2026-12-20")));
    QCOMPARE(view.restoreRuns()->rowCount(), 1);
    // Column 2 is the number of the run's files that can still be offered from the trash.
    QCOMPARE(view.restoreRuns()->item(0, 2)->text(), QStringLiteral("2"));
    auto* button = view.restoreRuns()->findChild<QPushButton*>(QStringLiteral("restoreRun1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("元に戻す"));
    button->click();
    // The dialog is looked up right after the click, so the click must open it without waiting for
    // an answer. A blocking dialog would stop the test here.
    auto* dialog = view.findChild<RestoreDialog*>(QStringLiteral("restoreDialog"));
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->files()->rowCount(), 2);
    QCOMPARE(dialog->files()->item(0, 1)->text(), QStringLiteral("元に戻します"));
    QCOMPARE(dialog->files()->item(1, 1)->text(), QStringLiteral("ごみ箱に残ります（元の場所に別のファイルがあります）"));
    QCOMPARE(dialog->question()->text(),
             QStringLiteral("実行 1 でごみ箱に移したファイルのうち 1 件を元の場所に戻します。よろしいですか？"));
    QVERIFY2(!Exists(work + "/a.tmp"), "nothing moves before the question is answered");

    dialog->restoreButton()->click();
    QCOMPARE(ReadFile(work + "/a.tmp"), std::string("alpha"));
    QCOMPARE(ReadFile(work + "/b.tmp"), std::string("a newer b"));
    // The same dialog stays open and turns from forecast to result, row by row, with the question
    // replaced by the outcome.
    QCOMPARE(dialog->files()->item(0, 1)->text(), QStringLiteral("ごみ箱から元に戻しました"));
    QCOMPARE(dialog->question()->text(), QStringLiteral("1 件を元の場所に戻しました。1 件はごみ箱に残っています。"));
    QVERIFY(!dialog->restoreButton()->isVisible());
    // The day's row counts one file restored and one still trashed; the run still has one to offer.
    QCOMPARE(view.dayTable()->item(0, 4)->text(), QStringLiteral("1"));
    QCOMPARE(view.dayTable()->item(0, 7)->text(), QStringLiteral("1"));
    QCOMPARE(view.restoreRuns()->item(0, 2)->text(), QStringLiteral("1"));
    SetClock(nullptr);
    // The folder is deleted with the temp directory, so later tests must not inherit a path into
    // it.
    qunsetenv("XDG_DATA_HOME");
  }

  void f2OpensTheViewFromTheEditorsWindow() {
    Logs logs;
    QWidget main;
    main.show();
    HistoryKey key(&main, logs.dir.path());
    QTest::keyClick(&main, Qt::Key_F2);
    auto* view = main.findChild<HistoryView*>(QStringLiteral("historyView"));
    QVERIFY(view && view->isVisible());
    // The second press must bring back the existing view. Still one child of that type means no
    // second window was made.
    QTest::keyClick(&main, Qt::Key_F2);
    QCOMPARE(main.findChildren<HistoryView*>().size(), 1);
  }
};

QTEST_MAIN(HistoryViewTest)
#include "history_view_test.moc"
