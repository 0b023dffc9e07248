// The deleter's window and the shared Qt pieces under the offscreen platform.
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <QTemporaryDir>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "gui/metrics.h"
#include "gui/translation.h"
#include "run/run_driver.h"
#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "platform/errors.h"
#include "platform/window_places.h"
#include "quillrun/fmain_window.h"
#include "settings/settings_store.h"

using quill::FMainWindow;

namespace {

// Records the messages; asks nothing.
class MessageLog : public quill::Interaction {
 public:
  // The tests look only at how many messages came and whether they are empty, so the Japanese
  // wording is kept whatever language is in force.
  void ShowMessage(const quill::Message& text) override { messages.push_back(text.Japanese()); }
  bool AskYesNo(const quill::Message&, quill::MessageIcon) override { return false; }
  std::string InputBox(const quill::Message&, const std::string&) override { return {}; }
  std::string PickFolder() override { return quill::NoFolderPicked(); }
  std::vector<std::string> messages;
};

// Every text the strip shows, noted after each change the run makes.
class ShownTexts : public FMainWindow {
 public:
  // Each override lets the base class change the window first and notes the texts afterwards; the
  // other way round, Note would miss the text just set.
  void ShowPhase(quill::PhaseLine line, const quill::Message& text) override {
    FMainWindow::ShowPhase(line, text);
    Note();
  }
  void ShowFolder(const quill::Message& text) override {
    FMainWindow::ShowFolder(text);
    Note();
  }
  void ShowProgress(const std::string& text) override {
    FMainWindow::ShowProgress(text);
    Note();
  }
  void ShowButtons(bool visible) override {
    FMainWindow::ShowButtons(visible);
    Note();
  }
  // Adds the title, the text of every label, hidden or not, and the captions of the buttons
  // visible at that moment. Repeats are kept, since the list is only searched and scanned.
  void Note() {
    seen << windowTitle();
    for (auto* label : findChildren<QLabel*>()) seen << label->text();
    for (auto* button : findChildren<QPushButton*>())
      if (button->isVisible()) seen << button->text();
  }
  QStringList seen;
};

// Japanese script: the ideographic punctuation, kana and kanji, and the full-width forms.
bool HasJapanese(const QString& text) {
  // Compares UTF-16 units with two ranges. 起 (U+8D77) lies in the first, full-width letters and
  // half-width kana in the second, and a plain "-" in neither. Characters outside the basic plane
  // arrive as surrogates and are not counted.
  for (QChar c : text)
    if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
      return true;
  return false;
}

}  // namespace

// Calls FMainWindow the way a run does and reads the result back from its labels and buttons.
// WaitForEvents blocks while it handles events, so tests that need input during a wait queue it
// with a single-shot timer beforehand. The later tests cover the helpers around the window:
// opening the store, ending the program, a whole run in English, twips, fonts and picked folders.
class FMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithTheLoadTexts() {
    FMainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Quillsweep   for Windows95"));
    QCOMPARE(w.phaseLabel(quill::PhaseLine::Upper)->text(), QStringLiteral("起動中"));
    QCOMPARE(w.folderLabel()->text(), QStringLiteral("Quillsweep"));
    QVERIFY(!w.phaseLabel(quill::PhaseLine::Lower)->text().isEmpty());
    QVERIFY(!w.fileLabel()->text().isEmpty());
    QCOMPARE(w.button(quill::StripButton::StopWaiting)->text(), QStringLiteral("待機中止"));
    QCOMPARE(w.button(quill::StripButton::Cancel)->text(), QStringLiteral("処理中止"));
    QVERIFY(w.button(quill::StripButton::StopWaiting)->isDefault());
    // isHidden is asked because isVisible is false for every child while the window itself has not
    // been shown; only isHidden tells that the buttons were hidden on purpose.
    QVERIFY(w.button(quill::StripButton::StopWaiting)->isHidden() && w.button(quill::StripButton::Cancel)->isHidden());
  }

  void isAToolWindowOnTopWithoutTitleButtons() {
    FMainWindow w;
    const Qt::WindowFlags flags = w.windowFlags();
    // The window types share bits, so the type is masked out and compared as a whole; testing for
    // single bits of Qt::Tool would also match other types.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(w.size(), QSize(quill::gui::TwipsToPixels(6840), quill::gui::TwipsToPixels(855)));
  }

  void showsTheInstalledIcon() {
    QTemporaryDir icons;
    QDir(icons.path()).mkpath(QStringLiteral("hicolor/48x48/apps"));
    QFile index(icons.filePath(QStringLiteral("hicolor/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    // Qt looks for icons only in the folders that index.theme lists, so the index has to name the
    // same 48x48/apps folder that holds the picture.
    index.write("[Icon Theme]\nName=hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(icons.filePath(QStringLiteral("hicolor/48x48/apps/quillsweep.png"))));
    // The search paths and the theme name apply to the whole process, so they are saved here and
    // put back after the wait.
    const QStringList savedPaths = QIcon::themeSearchPaths();
    const QString savedName = QIcon::themeName();
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    // The icon comes once the strip stands.
    FMainWindow w;
    w.PlaceAndShow(0, 0);
    // The wait handles events, which lets an icon set after the window is shown arrive. Its result
    // is kept in a variable because a failing QVERIFY returns at once and would leave the changed
    // theme to the tests that follow.
    const bool shown = QTest::qWaitFor([&] { return w.windowIcon().name() == QStringLiteral("quillsweep"); });
    QIcon::setThemeSearchPaths(savedPaths);
    QIcon::setThemeName(savedName);
    QVERIFY(shown);
  }

  void placesAtPercentOfTheScreen() {
    FMainWindow w;
    w.PlaceAndShow(50, 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The percentages count from the screen's own origin: 50 on a screen 800 px wide puts the left
    // edge 400 px in, and 0 keeps the top edge at the top.
    QCOMPARE(w.pos(), QPoint(screen.x() + screen.width() / 2, screen.y()));
    QVERIFY(w.isVisible());
  }

  void labelsTakeTheRunsTexts() {
    FMainWindow w;
    w.ShowPhase(quill::PhaseLine::Lower, quill::Message(quill::MessageId::PhaseDeleting));
    w.ShowFolder(quill::Message::Data("/tmp/x"));
    w.ShowProgress("/a.tmp");
    QCOMPARE(w.phaseLabel(quill::PhaseLine::Lower)->text(), QStringLiteral("削除中  -"));
    QCOMPARE(w.folderLabel()->text(), QStringLiteral("/tmp/x"));
    QCOMPARE(w.fileLabel()->text(), QStringLiteral("/a.tmp"));
  }

  void aLockWaitSaysWhatForAndGivesTheLineBack() {
    FMainWindow w;
    w.ShowPhase(quill::PhaseLine::Upper, quill::Message(quill::MessageId::PhaseSearching));
    w.ShowFolder(quill::Message::Data("/home/u/Downloads"));
    w.ShowProgress("SelectDateI 1, 30");
    // The full path goes in, but the folder line names only the last part of it, SaveDate.lst.
    w.ShowLockWait("/home/u/.local/share/quillsweep/SaveDate.lst");
    QCOMPARE(w.phaseLabel(quill::PhaseLine::Upper)->text(), QStringLiteral("待機中"));
    QCOMPARE(w.folderLabel()->text(), QStringLiteral("SaveDate.lst は使用中です（最長 30 秒）"));
    QCOMPARE(w.fileLabel()->text(), QStringLiteral("SelectDateI 1, 30"));  // the step that waits
    // Ending the wait brings back both replaced lines, the phase and the folder. The file line was
    // never changed, so it needs no restoring.
    w.EndLockWait();
    QCOMPARE(w.phaseLabel(quill::PhaseLine::Upper)->text(), QStringLiteral("検索中  -"));
    QCOMPARE(w.folderLabel()->text(), QStringLiteral("/home/u/Downloads"));
  }

  void aSecondStripStandsBelowTheFirst() {
    QTemporaryDir runtime;
    const quill::RuntimeFolder folder{runtime.path().toStdString(), ""};
    // Both strips join the same runtime folder under the same name, which is how the second learns
    // of the first. Each places object is declared before its window, because the window is given
    // a pointer to it and must be destroyed first.
    quill::WindowPlaces firstPlaces = quill::WindowPlaces::Join(folder, "strip");
    FMainWindow first(&firstPlaces);
    first.PlaceAndShow(10, 10);
    quill::WindowPlaces secondPlaces = quill::WindowPlaces::Join(folder, "strip");
    FMainWindow second(&secondPlaces);
    second.PlaceAndShow(10, 10);
    QCOMPARE(second.frameGeometry().x(), first.frameGeometry().x());
    // QRect::bottom is the last row inside the frame, hence the 1: a frame with top 10 and height
    // 57 has its bottom at 66, and the next one starts at 67.
    QCOMPARE(second.frameGeometry().top(), first.frameGeometry().bottom() + 1);
  }

  void aBurstOfFileTextsEndsWithTheLastOneShown() {
    FMainWindow w;
    for (int i = 0; i < 1000; ++i) w.ShowProgress("/f" + std::to_string(i) + ".tmp");
    // The label is read only after the folder text has changed. Texts within the burst may be
    // skipped, but the last one has to stand by then.
    w.ShowFolder(quill::Message::Data("/next"));
    QCOMPARE(w.fileLabel()->text(), QStringLiteral("/f999.tmp"));
  }

  void waitIdlesUntilTheTimeout() {
    FMainWindow w;
    QElapsedTimer t;
    t.start();
    QVERIFY(w.WaitForEvents(150) == quill::StripButton::None);
    // The 10 ms of slack allow for a timer that fires slightly early, as Qt's coarse timers may.
    QVERIFY(t.elapsed() >= 140);
  }

  void aClickEndsTheWaitAtOnce() {
    for (quill::StripButton index : {quill::StripButton::StopWaiting, quill::StripButton::Cancel}) {
      FMainWindow w;
      w.PlaceAndShow(0, 0);
      w.ShowButtons(true);
      // The click has to come from inside the wait, so it is queued before WaitForEvents blocks.
      // With the window as context object the timer dies with it.
      QTimer::singleShot(20, &w, [&] { w.button(index)->click(); });
      QElapsedTimer t;
      t.start();
      QVERIFY(w.WaitForEvents(5000) == index);
      // The limit lies far below the timeout of 5000 ms, so passing it shows that the click ended
      // the wait.
      QVERIFY(t.elapsed() < 2000);
      QVERIFY(w.WaitForEvents(10) == quill::StripButton::None);  // a click is reported once
    }
  }

  void enterPressesWaitStop() {
    FMainWindow w;
    w.PlaceAndShow(0, 0);
    w.ShowButtons(true);
    // The key goes to the window and not to a button, so it is the default button that has to
    // answer.
    QTimer::singleShot(20, &w, [&] { QTest::keyClick(&w, Qt::Key_Return); });
    QVERIFY(w.WaitForEvents(5000) == quill::StripButton::StopWaiting);
  }

  void aCloseRequestLeavesTheStripShown() {
    FMainWindow w;
    w.PlaceAndShow(0, 0);
    w.ShowButtons(true);
    QTimer::singleShot(20, &w, [&] { w.close(); });
    // The close request arrives after 20 ms of the 100 and must count neither as a button nor as a
    // reason to hide the strip.
    QVERIFY(w.WaitForEvents(100) == quill::StripButton::None);
    QVERIFY(w.isVisible());
    QVERIFY(w.button(quill::StripButton::Cancel)->isVisible());
  }

  void aStoreThatIsNoDatabaseIsReportedAndLeftAlone() {
    QTemporaryDir config;
    QDir(config.path()).mkpath(QStringLiteral("quillsweep"));
    const QString storePath = config.filePath(QStringLiteral("quillsweep/settings.sqlite3"));
    const QByteArray garbage(4096, 'x');
    {
      QFile f(storePath);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(garbage);
    }
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so whether
    // it was set is remembered separately.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    MessageLog ui;
    auto store = quill::gui::OpenStoreOrReport(ui);
    // The environment is restored before the first check, since a failing QVERIFY would leave the
    // function with the temporary folder still set.
    if (wasSet) {
      qputenv("XDG_CONFIG_HOME", saved);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }

    QVERIFY(!store);
    QCOMPARE(ui.messages.size(), size_t(1));
    QVERIFY(!ui.messages[0].empty());
    QFile f(storePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes must be the same as before: opening may not replace or repair a file that is not a
    // database.
    QCOMPARE(f.readAll(), garbage);
  }

  void endProgramBecomesAnExit() {
    // A thrown EndProgram becomes exit code 0, while a returned value such as 3 passes through
    // unchanged. The explicit int is needed because a body that only throws would be deduced as
    // void.
    QCOMPARE(quill::gui::RunUntilEnd([]() -> int { throw quill::EndProgram{}; }), 0);
    QCOMPARE(quill::gui::RunUntilEnd([] { return 3; }), 3);
  }

  void aWholeRunShowsNoJapaneseTextUnderTheEnglishChoice() {
    QTemporaryDir programDir, config, work;
    QFile file(work.filePath(QStringLiteral("a.tmp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    quill::FolderCode code;
    code.path = work.path().toStdString();
    // The two lists run in parallel and start with an empty entry, so the first instruction has
    // index 1: kGetFile with "1, \"*.tmp\"", then kDelete with "1".
    code.opcodes = {0, quill::kGetFile, quill::kDelete};
    code.arguments = {"", "1, \"*.tmp\"", "1"};
    quill::AppendFolderCode(programDir.path().toStdString(), code);
    quill::SettingsStore store(config.filePath(QStringLiteral("settings.sqlite3")).toStdString());
    store.WriteSetting("Quillsweep", "System", quill::kVersionKey, "210");
    // A wait of one second keeps the test short and is the source of the text "Starting in 1 s"
    // expected below.
    store.WriteSetting("Quillsweep", "System", "WaitTime", "1");
    MessageLog ui;
    quill::AppContext ctx{programDir.path().toStdString(), store, ui};

    // The English texts must be in place before the window is built, or its first labels would be
    // Japanese, and they have to live until the run has ended.
    const quill::gui::Translations english(quill::Language::English, QStringLiteral("quillrun"));
    QVERIFY(english.complete());
    ShownTexts w;
    // The overrides note texts only after a change, so those the window starts with are taken
    // here.
    w.Note();
    QVERIFY(quill::RunQuillrun(ctx, w).Exit() == quill::ExitStatus::Done);
    QVERIFY(ui.messages.empty());
    // These two texts show that the strip really went through waiting and deleting, so the scan
    // for Japanese letters below does not pass on an almost empty list.
    QVERIFY(w.seen.contains(QStringLiteral("Starting in 1 s")));
    QVERIFY(w.seen.contains(QStringLiteral("Delete -")));
    for (const QString& text : w.seen) QVERIFY2(!HasJapanese(text), qPrintable(text));
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("a.tmp"))));
  }

  void twipsFollowTheDpi_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // A twip is 1/1440 inch: 6840 * 96 / 1440 is 456. The next row gives 71.25, which becomes 71,
    // and the last one exactly 16.
    QTest::newRow("96 dpi") << 6840 << 96.0 << 456;
    QTest::newRow("120 dpi") << 855 << 120.0 << 71;
    QTest::newRow("192 dpi") << 120 << 192.0 << 16;
  }
  void twipsFollowTheDpi() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(quill::gui::TwipsToPixelsAt(twips, dpi), pixels);
  }

  void fontsMapToInstalledJapaneseFaces() {
    const QFont fixed = quill::gui::JapaneseFont(QStringLiteral("ＭＳ ゴシック"), 12);
    const QFont proportional = quill::gui::JapaneseFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
    // The requested families are compared, not the face that is found, so this passes on a machine
    // without the fonts. The full-width Ｐ in the name is what selects the proportional face.
    QCOMPARE(fixed.families().value(0), QStringLiteral("IPAGothic"));
    QCOMPARE(fixed.families().value(1), QStringLiteral("Noto Sans CJK JP"));
    QCOMPARE(fixed.styleHint(), QFont::Monospace);
    QCOMPARE(proportional.families().value(0), QStringLiteral("IPAPGothic"));
    QCOMPARE(proportional.styleHint(), QFont::SansSerif);
    QCOMPARE(proportional.pointSize(), 12);
  }

  // Each face carries the one family fontconfig matches, the first installed of its list.
  void installedFacesCarryTheirOneFamily() {
    if (!QFontDatabase::hasFamily(QStringLiteral("IPAGothic")) || !QFontDatabase::hasFamily(QStringLiteral("IPAPGothic")))
      QSKIP("the IPA Gothic fonts are not installed");
    const QFont fixed = quill::gui::InstalledJapaneseFont(QStringLiteral("ＭＳ ゴシック"), 12);
    const QFont proportional = quill::gui::InstalledJapaneseFont(QStringLiteral("ＭＳ Ｐゴシック"), 9);
    QCOMPARE(fixed.families(), QStringList{QStringLiteral("IPAGothic")});
    QCOMPARE(proportional.families(), QStringList{QStringLiteral("IPAPGothic")});
    QCOMPARE(proportional.pointSize(), 9);
    // QFontInfo reports the font really used, so this would catch a requested family that was
    // silently replaced.
    QCOMPARE(QFontInfo(fixed).family(), QStringLiteral("IPAGothic"));
  }

  void pickedFoldersLoseTheirTrailingSlash_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QStringLiteral("/home/u/tmp") << QByteArray("/home/u/tmp");
    QTest::newRow("trailing slash") << QStringLiteral("/home/u/tmp/") << QByteArray("/home/u/tmp");
    // The root keeps its slash, since without it nothing of the path would remain.
    QTest::newRow("root") << QStringLiteral("/") << QByteArray("/");
    // A cancelled dialog gives a null string, which becomes a single NUL byte and so stays
    // distinct from an empty path. The length is passed because the literal alone would end at
    // that NUL.
    QTest::newRow("cancelled") << QString() << QByteArray("\0", 1);
  }
  void pickedFoldersLoseTheirTrailingSlash() {
    QFETCH(QString, chosen);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(quill::gui::FolderFromDialog(chosen)), expected);
  }
};

QTEST_MAIN(FMainWindowTest)
#include "fmain_window_test.moc"
