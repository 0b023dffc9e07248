// The behaviour page's two switches of the deleter, "UseTrash" and "Notify":
// shown from the store, written with 更新, placed where no control of the
// layout is.
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "editor_fixture.h"

using namespace quill;
using namespace quill::testing;

class DeleterSwitchesTest : public QObject {
  Q_OBJECT

 private slots:
  void shownAndWritten_data() {
    QTest::addColumn<QString>("storedTrash");  // "<none>": no key
    QTest::addColumn<QString>("storedNotify");
    QTest::addColumn<bool>("clickTrash");
    QTest::addColumn<bool>("clickNotify");
    QTest::addColumn<QString>("writtenTrash");
    QTest::addColumn<QString>("writtenNotify");
    // A switch the user never turned on leaves the store as it was: no key.
    QTest::newRow("NeverTurnedOnWritesNothing") << "<none>" << "<none>" << false << false << "<none>" << "<none>";
    QTest::newRow("TurnedOnWritesOne") << "<none>" << "<none>" << true << true << "1" << "1";
    QTest::newRow("TurnedOffWritesZero") << "1" << "1" << true << false << "0" << "1";
    QTest::newRow("AnyOtherValueIsOff") << "yes" << "0" << false << true << "0" << "1";
  }

  void shownAndWritten() {
    QFETCH(QString, storedTrash);
    QFETCH(QString, storedNotify);
    QFETCH(bool, clickTrash);
    QFETCH(bool, clickNotify);
    QFETCH(QString, writtenTrash);
    QFETCH(QString, writtenNotify);
    Editor e;
    if (storedTrash != "<none>") e.store().WriteSetting("Quillsweep", "System", "UseTrash", storedTrash.toStdString());
    if (storedNotify != "<none>") e.store().WriteSetting("Quillsweep", "System", "Notify", storedNotify.toStdString());
    QVERIFY(e.Open());
    e.ClickPage(1);
    auto* trash = e.window().findChild<QCheckBox*>("chkUseTrash");
    auto* notify = e.window().findChild<QCheckBox*>("chkNotify");
    auto* write = e.window().findChild<QPushButton*>("comSetup");
    QCOMPARE(trash->isChecked(), storedTrash == "1");
    QCOMPARE(notify->isChecked(), storedNotify == "1");
    QVERIFY(!write->isEnabled());
    if (clickTrash) QTest::mouseClick(trash, Qt::LeftButton, {}, QPoint(6, trash->height() / 2));
    if (clickNotify) QTest::mouseClick(notify, Qt::LeftButton, {}, QPoint(6, notify->height() / 2));
    QCOMPARE(write->isEnabled(), clickTrash || clickNotify);
    // The page is written whole: a change of a bar writes the switches too.
    auto* bar = e.window().findChild<QScrollBar*>("scPersent(0)");
    bar->setValue(bar->value() + 1);
    e.Click("comSetup");
    QVERIFY(!write->isEnabled());
    const auto stored = [&](const char* key) {
      return QString::fromStdString(e.store().ReadSetting("Quillsweep", "System", key, "<none>"));
    };
    QCOMPARE(stored("UseTrash"), writtenTrash);
    QCOMPARE(stored("Notify"), writtenNotify);
  }

  void placedInFreeSpace() {
    Editor e;
    QVERIFY(e.Open());
    e.ClickPage(1);
    QWidget* page = e.window().findChild<QWidget*>("picFrame(1)");
    for (const char* name : {"chkUseTrash", "chkNotify"}) {
      auto* box = page->findChild<QCheckBox*>(name);
      QVERIFY(box && box->isVisible());
      QVERIFY2(page->rect().contains(box->geometry()), name);
      // Its caption fits, and it covers no control of the page.
      QVERIFY2(box->sizeHint().width() <= box->width(), name);
      for (QWidget* other : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == box || !other->isVisible()) continue;
        QVERIFY2(!box->geometry().intersects(other->geometry()),
                 qPrintable(QString("%1 covers %2").arg(name, other->objectName())));
      }
    }
  }
};

QTEST_MAIN(DeleterSwitchesTest)
#include "deleter_switches_test.moc"
