// F1 opens the language guide from the editor's window and from its input
// boxes, which are modal and would otherwise block it.
#include <QDialog>
#include <QInputDialog>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "quillconf/language_help.h"

using namespace quill;

class LanguageHelpTest : public QObject {
  Q_OBJECT

  static QString ShownText(QDialog* help) {
    auto* text = help ? help->findChild<QTextBrowser*>(QStringLiteral("languageHelpText")) : nullptr;
    return text ? text->toPlainText() : QString();
  }

 private slots:
  void f1InTheWindowOpensTheGuide() {
    QWidget window;
    window.show();
    LanguageHelp help(&window);
    QTest::keyClick(&window, Qt::Key_F1);
    auto* shown = window.findChild<QDialog*>(QStringLiteral("languageHelp"));
    QVERIFY(shown && shown->isVisible());
    const QString text = ShownText(shown);
    for (const char* word : {"GetFile", "SelectDateI", "KillExeName", "Delete", "Recipes"})
      QVERIFY2(text.contains(QLatin1String(word)), word);
    // A second F1 raises the same window instead of opening another.
    QTest::keyClick(&window, Qt::Key_F1);
    QCOMPARE(window.findChildren<QDialog*>(QStringLiteral("languageHelp")).size(), 1);
  }

  void f1InAnInputBoxOpensTheGuideAboveIt() {
    QWidget window;
    window.show();
    LanguageHelp help(&window);
    QWidget* box = nullptr;
    QWidget* owner = nullptr;
    QString text;
    QTimer::singleShot(0, [&] {
      box = QApplication::activeModalWidget();
      if (!box) return;
      QTest::keyClick(box, Qt::Key_F1);
      // A child of the box is the one window the box does not block.
      if (auto* opened = box->findChild<QDialog*>(QStringLiteral("languageHelp"))) {
        owner = opened->parentWidget();
        text = ShownText(opened);
      }
      box->close();
    });
    QInputDialog::getText(&window, QStringLiteral("Setup Quillsweep"), QStringLiteral("prompt"));
    QVERIFY(box);
    QCOMPARE(owner, box);
    QVERIFY(text.contains(QLatin1String("GetFile")));
  }
};

QTEST_MAIN(LanguageHelpTest)
#include "language_help_test.moc"
