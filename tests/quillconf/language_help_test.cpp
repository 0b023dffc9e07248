// F1 opens the language guide of the window's language, from the editor's
// window and from its input boxes, which are modal and would otherwise block
// it; every link of the guide leads to one of its headings.
#include <QDialog>
#include <QInputDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "quillconf/language_help.h"

using namespace quill;

class LanguageHelpTest : public QObject {
  Q_OBJECT

  static QTextBrowser* TextOf(QDialog* help) {
    return help ? help->findChild<QTextBrowser*>(QStringLiteral("languageHelpText")) : nullptr;
  }
  static QString ShownText(QDialog* help) {
    auto* text = TextOf(help);
    return text ? text->toPlainText() : QString();
  }

 private slots:
  void f1InTheWindowOpensTheGuideOfItsLanguage_data() {
    QTest::addColumn<gui::Language>("language");
    QTest::addColumn<QString>("recipes");  // the heading of the recipes, as that guide writes it
    QTest::newRow("Japanese") << gui::Language::Japanese << "レシピ";
    QTest::newRow("English") << gui::Language::English << "Recipes";
  }

  void f1InTheWindowOpensTheGuideOfItsLanguage() {
    QFETCH(gui::Language, language);
    QFETCH(QString, recipes);
    QWidget window;
    window.show();
    LanguageHelp help(&window, language);
    QTest::keyClick(&window, Qt::Key_F1);
    auto* shown = window.findChild<QDialog*>(QStringLiteral("languageHelp"));
    QVERIFY(shown && shown->isVisible());
    const QString text = ShownText(shown);
    for (const char* word : {"GetFile", "SelectDateI", "KillExeName", "Delete"})
      QVERIFY2(text.contains(QLatin1String(word)), word);
    QVERIFY(text.contains(recipes));
    QCOMPARE(text.contains(QStringLiteral("レシピ")), language == gui::Language::Japanese);
    // A second F1 raises the same window instead of opening another.
    QTest::keyClick(&window, Qt::Key_F1);
    QCOMPARE(window.findChildren<QDialog*>(QStringLiteral("languageHelp")).size(), 1);
  }

  void everyLinkOfTheGuideLeadsToAHeading_data() {
    QTest::addColumn<gui::Language>("language");
    QTest::newRow("Japanese") << gui::Language::Japanese;
    QTest::newRow("English") << gui::Language::English;
  }

  void everyLinkOfTheGuideLeadsToAHeading() {
    QFETCH(gui::Language, language);
    QWidget window;
    window.show();
    LanguageHelp help(&window, language);
    QTextBrowser* text = TextOf(help.Open());
    QVERIFY(text);
    QVERIFY(QTest::qWaitForWindowExposed(text->window()));
    const QString markdown = text->toMarkdown();
    static const QRegularExpression link(QStringLiteral(R"(\]\(#([^)]+)\))"));
    int links = 0;
    for (auto m = link.globalMatch(markdown); m.hasNext(); ++links) {
      const QString anchor = m.next().captured(1);
      text->verticalScrollBar()->setValue(0);
      emit text->anchorClicked(QUrl(QStringLiteral("#") + anchor));
      // Every heading a link names lies below the list of contents.
      QVERIFY2(text->verticalScrollBar()->value() > 0, qPrintable(anchor));
    }
    QVERIFY(links > 10);
  }

  void f1InAnInputBoxOpensTheGuideAboveIt() {
    QWidget window;
    window.show();
    LanguageHelp help(&window, gui::Language::Japanese);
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
