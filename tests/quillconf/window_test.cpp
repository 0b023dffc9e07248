// The window as a whole: its controls with captions, places and start states,
// the page switch and the default button.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>

#include "editor_fixture.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "gui/metrics.h"
#include "gui/translation.h"

using namespace quill;
using namespace quill::testing;

// Opens the editor's window through the Editor fixture and checks its layout against tables, then
// drives it by clicks and keys. The tables are keyed by object name, so a row's tag is both the
// test label and the key by which the control is looked up. Places are written in twips and
// converted with gui::TwipsToPixels before they are compared with the widgets' pixels. Each test
// builds its own Editor and has to call Open before it looks at the window; the tests that need a
// folder write the code file before that.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void window() {
    Editor e;
    QVERIFY(e.Open());
    QCOMPARE(e.window().windowTitle(), QString("Custom Quillsweep"));
    QCOMPARE(e.window().size(), QSize(gui::TwipsToPixels(8055), gui::TwipsToPixels(4815)));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, which the fixed
    // places of the controls rely on.
    QCOMPARE(e.window().minimumSize(), e.window().maximumSize());
    QVERIFY(!(e.window().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  }

  void controls_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");  // within its page (or the window for opType)
    QTest::addColumn<bool>("enabled");
    auto row = [](const char* name, const char* caption, QRect place, bool enabled) {
      QTest::newRow(name) << QString::fromUtf8(caption) << place << enabled;
    };
    // Several captions repeat (追加 and 削除 stand on three buttons each), so a control is found by
    // the object name in the first column, not by its text.
    row("opType(0)", "フォルダ設定", {120, 75, 1455, 180}, true);
    row("opType(1)", "動作設定", {1680, 75, 1455, 180}, true);
    row("chkOption(0)", "ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする", {1680, 0, 3135, 180}, false);
    row("chkOption(1)", "ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する", {4920, 0, 2895, 180}, false);
    row("chkOption(2)", "ユーザー設定の拡張子制限解除", {1680, 240, 3135, 180}, false);
    row("chkOption(3)", "システム既定の拡張子制限解除", {4920, 240, 2895, 180}, false);
    row("comAdd", "追加", {6960, 480, 855, 735}, true);
    row("comDel", "削除", {6960, 1320, 855, 385}, false);
    row("comCopy", "ｺﾋﾟｰ", {1560, 1785, 1095, 240}, false);
    row("comPeast", "ﾍﾟｰｽﾄ", {2760, 1785, 1095, 240}, false);
    row("comAddCode", "追加", {0, 3840, 1335, 375}, false);
    row("comRetake", "変更", {1440, 3840, 1215, 375}, false);
    row("comRemove", "削除", {2760, 3840, 855, 375}, false);
    row("comSave", "保存", {3840, 3840, 1215, 375}, false);
    row("comCancel", "ｷｬﾝｾﾙ", {5160, 3840, 1095, 375}, false);
    row("comView", "参照", {6360, 3840, 855, 375}, false);
    row("comCount", "個数", {7290, 3840, 520, 375}, true);
    row("comAddNon", "追加", {1920, 2280, 1575, 495}, true);
    row("comDelNon", "削除", {3600, 2280, 1095, 495}, false);
    row("comSetup", "更新", {6480, 3240, 1335, 975}, false);
  }

  // With an empty folder list the controls that need a folder start disabled.
  void controls() {
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, enabled);
    Editor e;
    QVERIFY(e.Open());
    // The search goes through all descendants, so it finds the buttons of both pages as well as
    // the two page buttons that lie on the window itself.
    auto* control = e.window().findChild<QAbstractButton*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(control->text(), caption);
    // Width and height are converted on their own, not taken as the difference of converted edges.
    // At 96 dpi a pixel is 15 twips, so opType(0) at 120, 75 with 1455 by 180 becomes 8, 5 with 97
    // by 12.
    const QRect pixels(gui::TwipsToPixels(twips.x()), gui::TwipsToPixels(twips.y()),
                       gui::TwipsToPixels(twips.width()), gui::TwipsToPixels(twips.height()));
    QCOMPARE(control->geometry(), pixels);
    // A widget on a hidden page still reports its own enabled state, so the controls of the
    // covered page can be checked without switching to it.
    QCOMPARE(control->isEnabled(), enabled);
  }

  void otherControls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");  // width and height 0: sized by its caption
    QTest::addColumn<double>("points");  // 0: the window's font
    QTest::addColumn<bool>("fixedPitch");
    QTest::addColumn<bool>("enabled");
    auto row = [](const char* name, const char* text, QRect place, double points, bool fixed, bool enabled) {
      QTest::newRow(name) << QString::fromUtf8(text) << place << points << fixed << enabled;
    };
    row("Label1(0)", "設定するフォルダ：", {120, 120, 0, 0}, 0, false, true);
    row("lstFolder", "", {0, 480, 6855, 1230}, 9.75, true, true);
    row("Label1(9)", "プログラムコード：", {120, 1800, 0, 0}, 0, false, true);
    row("lstCode", "", {0, 2040, 3855, 1680}, 13.5, true, false);
    row("Label1(10)", "削除該当ファイル：", {3960, 1800, 0, 0}, 0, false, true);
    row("lstFiles", "", {3960, 2040, 3855, 1680}, 0, false, true);
    row("Label1(1)", "表示位置", {120, 120, 780, 240}, 0, false, true);
    row("Label1(3)", "ｳｲﾝﾄﾞｳ左端が画面左から", {360, 480, 0, 0}, 0, false, true);
    row("Label1(6)", "％", {2760, 480, 0, 0}, 0, false, true);
    row("scPersent(0)", "", {3120, 480, 4455, 180}, 0, false, true);
    row("Label1(2)", "ｳｲﾝﾄﾞｳ上端が画面上から", {360, 720, 0, 0}, 0, false, true);
    row("Label1(7)", "％", {2760, 720, 0, 0}, 0, false, true);
    row("scPersent(1)", "", {3120, 720, 4455, 180}, 0, false, true);
    row("Label1(4)", "処理待機", {120, 1080, 780, 240}, 0, false, true);
    row("Label1(5)", "起動から", {360, 1440, 0, 0}, 0, false, true);
    row("Label1(8)", "秒", {2760, 1440, 0, 0}, 0, false, true);
    row("scPersent(2)", "", {3120, 1440, 4455, 180}, 0, false, true);
    row("Label1(11)", "処理警戒ファイル名", {120, 1800, 1575, 240}, 0, false, true);
    row("lstNonFile", "", {360, 2160, 1335, 1260}, 12, true, true);
    row("Label1(12)", "拡張子の設定理由：（なくても構いません）", {1920, 2880, 0, 0}, 0, false, true);
    row("teExample", "", {1920, 3120, 4215, 360}, 12, false, true);
    row("lstSysNon", "", {360, 3480, 1335, 600}, 9, true, true);
  }

  void otherControls() {
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    QFETCH(double, points);
    QFETCH(bool, fixedPitch);
    QFETCH(bool, enabled);
    Editor e;
    QVERIFY(e.Open());
    auto* control = e.window().findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(control);
    // Only labels have their text compared. For lists, bars and the edit field the text column is
    // empty and is not looked at.
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), text);
    QCOMPARE(control->pos(), QPoint(gui::TwipsToPixels(twips.x()), gui::TwipsToPixels(twips.y())));
    // A label sized by its caption depends on font metrics, so a width of 0 leaves the size
    // unchecked; its position was still compared above.
    if (twips.width() > 0) {
      QCOMPARE(control->size(), QSize(gui::TwipsToPixels(twips.width()), gui::TwipsToPixels(twips.height())));
    }
    // With 0 points neither size nor pitch is checked, so the false in the fixedPitch column of
    // such a row asserts nothing.
    if (points > 0) {
      QCOMPARE(control->font().pointSizeF(), points);
      // The style hint is what was asked of the font, not the face that was found, so the result
      // does not depend on the fonts installed on the machine.
      QCOMPARE(control->font().styleHint() == QFont::Monospace, fixedPitch);
    }
    QCOMPARE(control->isEnabled(), enabled);
  }

  void hiddenListsAreNotControls() {
    Editor e;
    QVERIFY(e.Open());
    // The working lists, the result list and the reasons are no widgets at all.
    for (const char* name : {"lstUser(1)", "lstDirFiles", "lstNonText"}) {
      QVERIFY(!e.window().findChild<QWidget*>(QString::fromUtf8(name)));
    }
    auto* note = e.window().findChild<QLabel*>(QStringLiteral("Label1(13)"));
    QVERIFY(note->wordWrap());
    // U+3000 is the full-width space: the note's text has to begin with an indent of one
    // character.
    QVERIFY(note->text().startsWith(QChar(0x3000)));
  }

  void tabOrder() {
    Editor e;
    QVERIFY(e.Open());
    // The focus chain holds disabled and covered controls too, so this list spans both pages and
    // includes buttons such as comSave that start disabled.
    const QStringList expected = {
        "opType(0)",  "opType(1)",    "chkOption(0)", "chkOption(1)", "chkOption(2)", "chkOption(3)",
        "lstFolder",  "comAdd",       "comDel",       "comCopy",      "comPeast",     "lstCode",
        "lstFiles",   "comAddCode",   "comRetake",    "comRemove",    "comSave",      "comCancel",
        "comView",    "comCount",     "scPersent(0)", "scPersent(1)", "scPersent(2)", "lstNonFile",
        "comAddNon",  "comDelNon",    "teExample",    "lstSysNon",    "chkUseTrash",
        "chkNotify",  "comSetup"};
    QStringList chain;
    QWidget* start = e.window().findChild<QWidget*>("opType(0)");
    QWidget* w = start;
    // The focus chain is a ring, so the walk ends when it is back at its start. It also passes
    // labels, frames and inner parts of widgets; only names in the expected list are kept. A
    // control missing from that list is therefore not noticed here and has to be added by hand.
    do {
      if (expected.contains(w->objectName()) && !chain.contains(w->objectName())) chain << w->objectName();
      w = w->nextInFocusChain();
    } while (w != start);
    QCOMPARE(chain, expected);
  }

  // Tab from the first option button through each page, as a keyboard user
  // goes; disabled controls are passed over, the covered page is not entered.
  void tabReachesEveryControl() {
    Editor e;
    TempDir folder;
    // The code file is written before Open so that the editor starts with one folder, which
    // enables the folder controls expected below.
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder.path(), {{kDelete, "1"}})));
    QVERIFY(e.Open());
    e.ui().Clear();
    // QApplication::focusWidget reports a widget only while its window is active, so the window is
    // activated and waited for before any key is sent.
    QApplication::setActiveWindow(&e.window());
    QVERIFY(QTest::qWaitForWindowActive(&e.window()));
    auto chainFrom = [&](const char* first) {
      QWidget* start = e.window().findChild<QWidget*>(QString::fromUtf8(first));
      start->setFocus(Qt::TabFocusReason);
      QStringList chain;
      // The walk normally ends when Tab comes round to a name already noted. The limit of 40, well
      // above the longest expected chain of 15, only keeps a broken focus order from looping on.
      for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || chain.contains(focus->objectName())) break;
        chain << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
      }
      return chain;
    };
    // Against the full order of tabOrder this lacks comRetake, comRemove, comSave and comCancel,
    // which are disabled here, and opType(1), because Tab enters a group of option buttons at the
    // checked one.
    QCOMPARE(chainFrom("opType(0)"),
             (QStringList{"opType(0)", "chkOption(0)", "chkOption(1)", "chkOption(2)", "chkOption(3)", "lstFolder",
                          "comAdd", "comDel", "comCopy", "comPeast", "lstCode", "lstFiles", "comAddCode", "comView",
                          "comCount"}));
    // The page has to be switched first: this checks opType(1), which makes it the button that Tab
    // can reach, and uncovers the controls of the second page.
    e.ClickPage(1);
    QCOMPARE(chainFrom("opType(1)"), (QStringList{"opType(1)", "scPersent(0)", "scPersent(1)", "scPersent(2)",
                                                  "lstNonFile", "comAddNon", "teExample", "lstSysNon",
                                                  "chkUseTrash", "chkNotify"}));
    // The arrow keys move a bar reached by Tab, page keys by its page step.
    auto* wait = e.window().findChild<QScrollBar*>("scPersent(2)");
    auto* waitValue = e.window().findChild<QLabel*>("lbValue(2)");
    wait->setFocus(Qt::TabFocusReason);
    QTest::keyClick(wait, Qt::Key_Right);
    QTest::keyClick(wait, Qt::Key_Right);
    QCOMPARE(waitValue->text(), QString("2"));
    QTest::keyClick(wait, Qt::Key_Left);
    // Two steps right gave 2, one step left makes it 1, and a page step of 10 then gives 11.
    QTest::keyClick(wait, Qt::Key_PageDown);
    QCOMPARE(waitValue->text(), QString("11"));
    // comSetup was absent from the Tab chain above because it starts disabled; changing the bar is
    // what enables it.
    QVERIFY(e.Button("comSetup")->isEnabled());
  }

  // A screen reader can name every control of both pages.
  void everyControlHasAnAccessibleName() {
    Editor e;
    QVERIFY(e.Open());
    QStringList unnamed;
    for (QWidget* w : e.window().findChildren<QWidget*>()) {
      const bool page = w->objectName().startsWith(QStringLiteral("picFrame"));
      // Only direct children of the window or of a page count as controls. Inner parts, such as a
      // list's viewport or scroll bars, have another parent and are skipped, as are the pages
      // themselves and Line2.
      if (!page && w->objectName() != QStringLiteral("Line2") && w->parentWidget() &&
          (w->parentWidget() == &e.window() || w->parentWidget()->objectName().startsWith("picFrame")) &&
          w->accessibleName().isEmpty()) {
        unnamed << w->objectName();
      }
    }
    // Names are collected first so that one failure lists all the controls without a name instead
    // of stopping at the first.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(' ')));
  }

  // The 180-twip check boxes and option buttons keep their places and draw
  // their whole tick box or circle inside them.
  void indicatorsFitTheirControls() {
    Editor e;
    QVERIFY(e.Open());
    int checked = 0;
    for (QAbstractButton* b : e.window().findChildren<QAbstractButton*>()) {
      const bool box = qobject_cast<QCheckBox*>(b);
      if (!box && !qobject_cast<QRadioButton*>(b)) continue;
      QCOMPARE(b->height(), gui::TwipsToPixels(180));
      QStyleOptionButton option;
      // initFrom copies the widget's rectangle, state and font metrics, so the style works out the
      // indicator for this very control and not for a default size.
      option.initFrom(b);
      const QRect indicator =
          b->style()->subElementRect(box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, b);
      QVERIFY2(b->rect().contains(indicator), qPrintable(b->objectName()));
      QVERIFY(indicator.height() >= gui::TwipsToPixels(180) - 2);  // still a box a mouse can hit
      ++checked;
    }
    // Without the count the loop would also pass if it found no check boxes or option buttons at
    // all.
    QCOMPARE(checked, 8);  // four options, two page buttons, the deleter's two switches
  }

  // A caption longer in translation than the layout allows (English "Count"
  // on 個数's 520 twips) narrows its letters instead of touching the edges.
  void buttonCaptionsKeepAirInBothLanguages_data() {
    QTest::addColumn<gui::Language>("language");
    QTest::newRow("Japanese") << gui::Language::Japanese;
    QTest::newRow("English") << gui::Language::English;
  }
  void buttonCaptionsKeepAirInBothLanguages() {
    QFETCH(gui::Language, language);
    // The translations are created before the editor so that its captions are made in the chosen
    // language. They are also destroyed after it, since locals go in reverse order.
    gui::Translations translations(language, QStringLiteral("quillconf"));
    Editor e;
    QVERIFY(e.Open());
    const QList<QPushButton*> buttons = e.window().findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 14);  // eleven on the folder page, three on the behaviour page
    for (QPushButton* b : buttons) {
      // The text is measured with the button's own font, so a font narrowed to fit counts with its
      // narrowed width.
      const int text = b->fontMetrics().horizontalAdvance(b->text());
      // This asks for 4 px of air on each side. comCount with 520 twips is about 35 px wide at 96
      // dpi, which leaves about 27 px for its letters.
      QVERIFY2(text + 2 * 4 <= b->width(),
               qPrintable(QStringLiteral("%1 \"%2\": %3 px of text in %4 px").arg(b->objectName(), b->text()).arg(text).arg(b->width())));
      // The fit may not be reached by shrinking the letters below 7 points.
      QVERIFY2(b->font().pointSizeF() >= 7, qPrintable(b->objectName()));
    }
    // This shows that the language took effect; otherwise both rows might measure the same
    // captions.
    QCOMPARE(e.Button("comCount")->text(), language == gui::Language::English ? QStringLiteral("Count") : QStringLiteral("個数"));
  }

  void pageSwitch() {
    Editor e;
    QVERIFY(e.Open());
    QWidget* folderPage = e.window().findChild<QWidget*>("picFrame(0)");
    QWidget* behaviourPage = e.window().findChild<QWidget*>("picFrame(1)");
    QVERIFY(folderPage->isVisible());
    QVERIFY(!behaviourPage->isVisible());
    e.ClickPage(1);
    QVERIFY(behaviourPage->isVisible());
    QVERIFY(!folderPage->isVisible());
    // Both pages lie on the same place, so exactly one may be visible at a time or one would cover
    // the other.
    QCOMPARE(behaviourPage->geometry(), folderPage->geometry());
    e.ClickPage(0);
    QVERIFY(folderPage->isVisible());
  }

  void enterInsertsARow() {
    Editor e;
    TempDir folder;
    e.WriteCodeFile(Entry(kKindFolder, Folder(folder.path())));
    QVERIFY(e.Open());
    // The instruction is typed in lower case, while the row that Return inserts shows it as
    // "Delete 1". The text has to be given before the key is pressed.
    e.ui().Type("delete 1");
    QTest::keyClick(e.List("lstCode"), Qt::Key_Return);
    QCOMPARE(Joined(e.Rows("lstCode")), QString("Delete 1"));
    // Escape does not close the window, which has no cancel button.
    QTest::keyClick(e.List("lstCode"), Qt::Key_Escape);
    QVERIFY(e.window().isVisible());
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
