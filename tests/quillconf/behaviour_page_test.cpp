// The behaviour page: the three bars, the protected names with their
// reasons, the built-in list and writing the page.
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "editor_fixture.h"
#include "quillconf/behaviour_page.h"
#include "quillconf/folder_page.h"
#include "engine/deletion_guard.h"

using namespace quill;
using namespace quill::testing;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An editor opened on its behaviour page over settings given in advance. The tests act on real
// widgets, found by object name, and then compare three views of the same data: what the page
// shows, what reasons() holds and what the store has on disk.
struct Page {
  Editor e;

  explicit Page(const Pairs& names = {}, const Pairs& system = {}) {
    // Both sections are written before Open(), so the page meets them as stored values and not as
    // changes made behind its back.
    for (const auto& [key, value] : names) e.store().WriteSetting("Quillsweep", "NonFilenames", key, value);
    for (const auto& [key, value] : system) e.store().WriteSetting("Quillsweep", "System", key, value);
    if (!e.Open()) qFatal("the editor did not open");
    e.ClickPage(1);
  }
  // Index 0 is Left, 1 is Top and 2 is WaitTime, for the bars and for their labels alike.
  QScrollBar* Bar(int i) { return e.window().findChild<QScrollBar*>(QStringLiteral("scPersent(%1)").arg(i)); }
  QString Label(int i) { return e.window().findChild<QLabel*>(QStringLiteral("lbValue(%1)").arg(i))->text(); }
  QLineEdit* Reason() { return e.window().findChild<QLineEdit*>(QStringLiteral("teExample")); }
  QListWidget* Names() { return e.List("lstNonFile"); }
  QString Stored(const char* section, const char* key) {
    return QString::fromStdString(e.store().ReadSetting("Quillsweep", section, key, "<none>"));
  }
  // The section as the store gives it, "key=value" in its own order.
  QString Section() {
    // A missing section gives an empty text here, the same as a section without pairs; removeName
    // asks ReadSection itself where the difference counts.
    QStringList out;
    if (auto pairs = e.store().ReadSection("Quillsweep", "NonFilenames")) {
      for (const auto& [k, v] : *pairs) out << QString::fromStdString(k + "=" + v);
    }
    return out.join(QStringLiteral(" | "));
  }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class BehaviourPageTest : public QObject {
  Q_OBJECT

 private slots:
  void storedValues_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing keys give the defaults") << "" << "" << "" << "4 6 0";
    QTest::newRow("stored integers") << "0" << " 100 " << "120" << "0 100 120";
    // 99999999999 does not fit a 32-bit int, so the wait falls back to its default 0; 500 in the
    // next row does fit and is clamped to 120 instead.
    QTest::newRow("not integers give the defaults") << "abc" << "5.5" << "99999999999" << "4 6 0";
    // The bars for the place run from 0 to 100 and the wait from 0 to 120, so -3, 101 and 500 end
    // at the nearest limit.
    QTest::newRow("out of range is clamped") << "-3" << "101" << "500" << "0 100 120";
    // The place the deleter uses, to the nearest step of the bar; the wait is whole seconds only.
    QTest::newRow("fractions as the deleter reads them") << "12.5" << " 5.4 " << "7.5" << "13 5 0";
  }

  void storedValues() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, wait);
    QFETCH(QString, shown);
    Pairs system;
    // An empty left stands for no keys at all: the section is then not written, which is how the
    // first row gets its defaults.
    if (!left.isEmpty()) system = {{"Left", left.toStdString()}, {"Top", top.toStdString()}, {"WaitTime", wait.toStdString()}};
    Page p({}, system);
    QCOMPARE(QString("%1 %2 %3").arg(p.Bar(0)->value()).arg(p.Bar(1)->value()).arg(p.Bar(2)->value()), shown);
    QCOMPARE(QString("%1 %2 %3").arg(p.Label(0), p.Label(1), p.Label(2)), shown);
    QVERIFY(!p.e.Button("comSetup")->isEnabled());
    p.e.Click("comSetup");  // disabled: writes nothing
    // One step up and one back leaves the value as it was but counts as a change, which enables
    // comSetup. The order matters: a bar already at its maximum would ignore the step up and end
    // one step lower, and none of the rows starts Left there.
    p.Bar(0)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    p.Bar(0)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    p.e.Click("comSetup");
    const QStringList values = shown.split(' ');
    // All three values are written although one bar moved, and in the form shown: a stored "12.5"
    // becomes "13", and missing keys become 4, 6 and 0.
    QCOMPARE(p.Stored("System", "Left"), values[0]);
    QCOMPARE(p.Stored("System", "Top"), values[1]);
    QCOMPARE(p.Stored("System", "WaitTime"), values[2]);
    QVERIFY(!p.e.Button("comSetup")->isEnabled());
  }

  void valueLabelsShowTheWholeNumber() {
    // Three digits in each label are the widest texts the bars can give.
    Page p({}, {{"Left", "100"}, {"Top", "100"}, {"WaitTime", "120"}});
    for (int i = 0; i < 3; ++i) {
      auto* label = p.e.window().findChild<QLabel*>(QStringLiteral("lbValue(%1)").arg(i));
      QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
               qPrintable(label->objectName()));
    }
  }

  // A page step is 5 for the place: Left goes from its default 4 to 9 and Top from 6 to 1. The
  // wait starts at 115 so that one step brings it to its end, 120.
  void pageSteps() {
    Page p({}, {{"WaitTime", "115"}});
    p.Bar(0)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    p.Bar(1)->triggerAction(QAbstractSlider::SliderPageStepSub);
    p.Bar(2)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(QString("%1 %2 %3").arg(p.Label(0), p.Label(1), p.Label(2)), QString("9 1 120"));
    p.Bar(2)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(p.Bar(2)->value(), 120);  // stops at the end
    QVERIFY(p.e.Button("comSetup")->isEnabled());
  }

  void draggingShowsTheThumbPosition() {
    Page p;
    p.Bar(0)->setTracking(false);
    // With tracking off, value() stays put during a drag, and Qt emits sliderMoved only while the
    // slider is down. The label must therefore follow the thumb's signal and not the value's.
    p.Bar(0)->setSliderDown(true);
    p.Bar(0)->setSliderPosition(37);  // the value follows only on release
    QCOMPARE(p.Label(0), QString("37"));
    QVERIFY(p.e.Button("comSetup")->isEnabled());
  }

  void loadedNamesAndReasonsStayParallel() {
    Page p(Pairs{{"*.tmp", "temporary"}, {"*.BAK", "backup"}, {"a.doc", ""}});
    QCOMPARE(Joined(p.e.Rows("lstNonFile")), QString("*.BAK | *.tmp | a.doc"));
    // The list is sorted while the names were stored in another order, so each reason has to move
    // with its name: entry i of reasons() belongs to row i.
    QCOMPARE(p.e.window().behaviourPage().reasons(), (std::vector<std::string>{"backup", "temporary", ""}));
    QCOMPARE(p.Names()->currentRow(), -1);
    QVERIFY(!p.e.Button("comDelNon")->isEnabled());
    QCOMPARE(p.e.List("lstSysNon")->count(), 10);
    std::vector<std::string> builtIn(kBuiltInPatterns.begin(), kBuiltInPatterns.end());
    std::sort(builtIn.begin(), builtIn.end());
    // The built-in names are compared in sorted order, as the list shows them whatever their order
    // in the table.
    QCOMPARE(Joined(p.e.Rows("lstSysNon")), Joined(builtIn));
  }

  void reasons() {
    Page p(Pairs{{"*.tmp", "temporary"}, {"*.log", "logs"}});
    // With no row selected the text belongs to no name, so it must not count as a change.
    p.Reason()->setText("typed with no name selected");
    QVERIFY(!p.e.Button("comSetup")->isEnabled());
    // Selecting a name whose reason differs from the box stores it back.
    p.Names()->setCurrentRow(1);
    QCOMPARE(p.Reason()->text(), QString("temporary"));
    QVERIFY(p.e.Button("comSetup")->isEnabled());
    QVERIFY(p.e.Button("comDelNon")->isEnabled());
    QTest::keyClicks(p.Reason(), "  ");  // blanks typed at the end are not stored
    // The blanks in front include a full-width one, which trimming has to remove as well as the
    // ASCII ones.
    p.Reason()->setText(QString::fromUtf8("　 new reason  "));
    QCOMPARE(p.e.window().behaviourPage().reasons()[1], std::string("new reason"));
    p.e.Click("comSetup");
    // *.log was not selected at any point, yet it must be written again with its own reason
    // because the section is written whole.
    QCOMPARE(p.Section(), QString("*.log=logs | *.tmp=new reason"));
  }

  void clickingANameShowsAndStoresItsReason() {
    Page p(Pairs{{"*.tmp", " temporary"}, {"*.log", "logs"}});
    p.Reason()->setText("typed before");
    QListWidget* names = p.Names();
    // Item views take mouse events on their viewport, so the click goes there, at the middle of
    // row 1, which is *.tmp after sorting.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(1)).center());
    QCOMPARE(p.Reason()->text(), QString(" temporary"));
    QVERIFY(p.e.Button("comDelNon")->isEnabled());
    // The box took another text, so the reason was stored back, trimmed.
    QVERIFY(p.e.Button("comSetup")->isEnabled());
    QCOMPARE(p.e.window().behaviourPage().reasons()[1], std::string("temporary"));
    // The arrow keys select too.
    QTest::keyClick(names, Qt::Key_Up);
    QCOMPARE(p.Reason()->text(), QString("logs"));
  }

  void reasonThatIsNotUtf8IsWrittenBackUnchanged() {
    // These bytes are no valid UTF-8, so a plain decoding into the box and encoding back would
    // replace them. Selecting the row stores the reason back, and that must leave the original
    // bytes alone.
    Page p(Pairs{{"*.tmp", "\xff\x81 old"}});
    p.Names()->setCurrentRow(0);
    p.e.Click("comSetup");
    QCOMPARE(p.e.store().ReadSetting("Quillsweep", "NonFilenames", "*.tmp", ""), std::string("\xff\x81 old"));
  }

  void selectingSameReasonChangesNothing() {
    Page p(Pairs{{"*.tmp", "same"}});
    // The box already holds the reason, so selecting the name does not change its text and nothing
    // is stored back. In reasons() the texts differ and the same step enables comSetup.
    p.Reason()->setText("same");
    p.Names()->setCurrentRow(0);
    QVERIFY(!p.e.Button("comSetup")->isEnabled());
  }

  void addName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("changed");
    QTest::newRow("new name in sorted place") << "  *.log " << "*.log | *.tmp" << 0 << true;
    // Names are compared without regard to case: *.TMP finds *.tmp, which is selected and keeps
    // its spelling.
    QTest::newRow("same name in capitals selects it") << "*.TMP" << "*.tmp" << 0 << false;
    QTest::newRow("blank or cancelled") << "" << "*.tmp" << -1 << false;
  }

  void addName() {
    QFETCH(QString, typed);
    QFETCH(QString, rows);
    QFETCH(int, selected);
    QFETCH(bool, changed);
    Page p(Pairs{{"*.tmp", "temporary"}});
    // Some text in the box makes any selection change it: to nothing for a new name, to
    // "temporary" for one already there.
    p.Reason()->setText("left over");
    p.e.ui().Type(typed.toStdString());
    p.e.Click("comAddNon");
    QCOMPARE(p.e.ui().inputDefaults(), std::vector<std::string>{"*.*"});
    QCOMPARE(p.e.ui().texts(), std::vector<std::string>{"削除を禁止するファイル名を指定してください。"});
    QCOMPARE(Joined(p.e.Rows("lstNonFile")), rows);
    QCOMPARE(p.Names()->currentRow(), selected);
    // A name already in the list enables writing too, since replacing "left over" in the box
    // counts as a change. Only the blank answer selects nothing.
    QCOMPARE(p.e.Button("comSetup")->isEnabled(), selected >= 0);
    if (selected >= 0) QCOMPARE(p.Reason()->text(), changed ? QString() : QString("temporary"));
    p.e.Click("comSetup");
    QCOMPARE(p.Section(), changed ? QString("*.log= | *.tmp=temporary") : QString("*.tmp=temporary"));
  }

  void removeName() {
    Page p(Pairs{{"*.tmp", "temporary"}, {"*.log", "logs"}});
    p.Names()->setCurrentRow(0);
    // Answers are queued before the clicks that use them: No keeps both names, Yes to the same
    // question removes *.log.
    p.e.ui().AnswerNo().AnswerYes();
    p.e.Click("comDelNon");
    QCOMPARE(p.Names()->count(), 2);
    p.e.Click("comDelNon");
    QCOMPARE(p.e.ui().texts(), (std::vector<std::string>(
                                   2, "*.log\r\n\r\n削除不可ファイル名を削除してよろしいですか？")));
    QCOMPARE(Joined(p.e.Rows("lstNonFile")), QString("*.tmp"));
    QCOMPARE(p.e.window().behaviourPage().reasons(), std::vector<std::string>{"temporary"});
    QCOMPARE(p.Reason()->text(), QString("logs"));  // the box keeps its text
    // Still enabled, but with no name selected a click removes nothing.
    QVERIFY(p.e.Button("comDelNon")->isEnabled());
    // The queue holds no further answer here.
    p.e.Click("comDelNon");
    QCOMPARE(p.Names()->count(), 1);

    p.Names()->setCurrentRow(0);
    p.e.ui().AnswerYes();
    p.e.Click("comDelNon");
    QVERIFY(!p.e.Button("comDelNon")->isEnabled());
    p.e.Click("comSetup");
    // Writing an empty list takes the section away altogether; it does not leave an empty one
    // behind.
    QVERIFY(!p.e.store().ReadSection("Quillsweep", "NonFilenames"));
  }

  void writeReplacesTheWholeSection() {
    Page p(Pairs{{"*.tmp", "t"}, {"Temporary", "Temporary"}});
    // This key arrives after the page has loaded its names, so the page does not know it; writing
    // must drop it and not merge it in.
    p.e.store().WriteSetting("Quillsweep", "NonFilenames", "stale", "written elsewhere");
    // Moving a bar is what enables comSetup; the names are written along with it although none
    // changed.
    p.Bar(2)->setValue(30);
    p.e.Click("comSetup");
    QCOMPARE(p.Section(), QString("*.tmp=t | Temporary=Temporary"));
    QCOMPARE(p.Stored("System", "WaitTime"), QString("30"));
  }
};

// The class is declared in a .cpp file with Q_OBJECT, so the .moc file has to be included after it
// for the test to link.
QTEST_MAIN(BehaviourPageTest)
#include "behaviour_page_test.moc"
