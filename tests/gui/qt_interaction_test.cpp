// The program's dialogs leave room for their title: a window manager cuts a
// title that does not fit beside its buttons ("Setup... sweep").
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/qt_interaction.h"

using quill::gui::QtInteraction;

class QtInteractionTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the slot of the same name without "_data" once for each of these rows.
  void everyBoxIsWideEnoughForItsTitle_data() {
    QTest::addColumn<int>("box");
    QTest::newRow("InputBox") << 0;
    QTest::newRow("ShowMessage") << 1;
    QTest::newRow("AskYesNo") << 2;
  }
  void everyBoxIsWideEnoughForItsTitle() {
    QFETCH(int, box);
    QtInteraction dialogs(QStringLiteral("Setup Quillsweep"));
    int width = 0, needed = 0;
    // Queued before the dialog opens because the call below blocks. The dialog's own event loop
    // fires the timer, and the lambda then sees it on screen.
    QTimer::singleShot(0, [&] {
      QWidget* shown = QApplication::activeModalWidget();
      if (!shown) return;
      width = shown->width();
      needed = quill::gui::TitleRoom(shown->windowTitle(), shown);
      // Ends the dialog's event loop; without it the call below would never return.
      shown->close();
    });
    switch (box) {
      case 0: dialogs.InputBox(quill::Message(quill::MessageId::WriteCode), ""); break;
      case 1: dialogs.ShowMessage(quill::Message::Data("Files listed: 0")); break;
      default: dialogs.AskYesNo(quill::Message(quill::MessageId::AreYouSure)); break;
    }
    // Still zero if no modal window was found, so a dialog that never opened fails instead of
    // passing as 0 >= 0.
    QVERIFY(needed > 0);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 px for a title that needs %2").arg(width).arg(needed)));
  }
};

QTEST_MAIN(QtInteractionTest)
#include "qt_interaction_test.moc"
