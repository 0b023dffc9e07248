// The language of the windows: which one the environment chooses, that the
// English catalogues reach every text line by line (variable parts kept),
// and that the Japanese default brings Qt's own dialogs along.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>

#include "gui/qt_interaction.h"
#include "gui/translation.h"
#include "support/scripted_interaction.h"

using namespace quill;
using namespace quill::gui;

Q_DECLARE_METATYPE(quill::gui::Language)

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void chooseLanguage_data() {
    QTest::addColumn<QString>("environment");  // NAME=value pairs, space-separated
    QTest::addColumn<Language>("expected");
    QTest::newRow("nothing set") << "" << Language::Japanese;
    QTest::newRow("LANG=C") << "LANG=C" << Language::Japanese;
    QTest::newRow("LANG Japanese") << "LANG=ja_JP.UTF-8" << Language::Japanese;
    QTest::newRow("LANG English") << "LANG=en_US.UTF-8" << Language::English;
    QTest::newRow("LANG German") << "LANG=de_DE.UTF-8" << Language::Japanese;
    QTest::newRow("LC_MESSAGES over LANG") << "LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8" << Language::English;
    QTest::newRow("LC_ALL over LC_MESSAGES") << "LC_ALL=C LC_MESSAGES=en_GB.UTF-8" << Language::Japanese;
    QTest::newRow("LANGUAGE over LANG") << "LANGUAGE=en_GB:ja LANG=ja_JP.UTF-8" << Language::English;
    QTest::newRow("LANGUAGE preferring Japanese") << "LANGUAGE=ja:en LANG=en_US.UTF-8" << Language::Japanese;
    QTest::newRow("LANGUAGE with English second") << "LANGUAGE=de:en LANG=de_DE.UTF-8" << Language::English;
    QTest::newRow("LANGUAGE naming neither") << "LANGUAGE=de:fr LANG=en_US.UTF-8" << Language::English;
    QTest::newRow("QUILLSWEEP_LANG=en over LANG") << "QUILLSWEEP_LANG=en LANG=ja_JP.UTF-8" << Language::English;
    QTest::newRow("QUILLSWEEP_LANG=ja over LANGUAGE")
        << "QUILLSWEEP_LANG=ja LANGUAGE=en LANG=en_US.UTF-8" << Language::Japanese;
  }

  void chooseLanguage() {
    QFETCH(QString, environment);
    QFETCH(Language, expected);
    std::map<std::string, std::string> variables;
    for (const QString& pair : environment.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      variables[pair.section(QLatin1Char('='), 0, 0).toStdString()] = pair.section(QLatin1Char('='), 1).toStdString();
    }
    const Language chosen = ChooseLanguage([&](const char* name) -> const char* {
      auto it = variables.find(name);
      return it == variables.end() ? nullptr : it->second.c_str();
    });
    QCOMPARE(chosen, expected);
  }

  void englishTexts_data() {
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("whole text") << QByteArray("実行を中止します。") << QByteArray("The run is stopped.");
    QTest::newRow("editor text") << QByteArray("保存") << QByteArray("Save");
    QTest::newRow("lines each, data kept")
        << QByteArray("GetFle 1\r\n\r\nこのコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。")
        << QByteArray("GetFle 1\r\n\r\nThis code cannot be parsed. Please correct it. If the cause is unclear, please "
                      "contact the author.");
    QTest::newRow("a line that is no UTF-8 keeps its bytes")
        << QByteArray("a\xff.tmp\r\n\r\n削除不可ファイル名を削除してよろしいですか？")
        << QByteArray("a\xff.tmp\r\n\r\nRemove this protected name?");
    QTest::newRow("pattern with a path")
        << QByteArray("「/home/u/日記%1.txt」を削除できませんでした。\r\nPermission denied")
        << QByteArray("Could not delete \"/home/u/日記%1.txt\".\r\nPermission denied");
    QTest::newRow("pattern with two parts")
        << QByteArray("フォルダ「/x/y」を作成できません: No space left on device")
        << QByteArray("The folder \"/x/y\" cannot be created: No space left on device");
    QTest::newRow("versions") << QByteArray("Ver 1.66 --> 2.10\r\n\r\nコンパイルを開始してよろしいですか。")
                              << QByteArray("Ver 1.66 --> 2.10\r\n\r\nStart the compilation?");
    QTest::newRow("pattern of a program file")
        << QByteArray("「/p/Code.lst」は通常のファイルではないため開けません。リンク、フォルダ、パイプなどを取り除いてから、"
                      "もう一度実行してください。")
        << QByteArray("\"/p/Code.lst\" is not a regular file and cannot be opened. Remove the link, folder or pipe in its "
                      "place and run the program again.");
    QTest::newRow("unknown text unchanged") << QByteArray("/home/u/Work") << QByteArray("/home/u/Work");
  }

  void englishTexts() {
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, expected);
    Translations english(Language::English, QStringLiteral("quillconf"));
    QVERIFY(english.complete());
    QCOMPARE(QByteArray::fromStdString(TranslateShown(shown.toStdString())), expected);
  }

  // Under the default the programs' texts stay as they are, byte for byte,
  // and the dialogs pass every text through unchanged.
  void japaneseKeepsTexts() {
    Translations japanese(Language::Japanese, QStringLiteral("quillconf"));
    const std::string text = "a\xff\r\n\r\n削除不可ファイル名を削除してよろしいですか？";
    QCOMPARE(TranslateShown(text), text);
    testing::ScriptedInteraction scripted;
    TranslatingInteraction ui(scripted);
    scripted.Type("x");
    ui.InputBox("コードを書いてください。", "*.*");
    QCOMPARE(scripted.texts(), std::vector<std::string>{"コードを書いてください。"});
    QCOMPARE(scripted.inputDefaults(), std::vector<std::string>{"*.*"});
  }

  void englishPassesPromptsNotDefaults() {
    Translations english(Language::English, QStringLiteral("quillconf"));
    testing::ScriptedInteraction scripted;
    TranslatingInteraction ui(scripted);
    scripted.Type("x").AnswerYes();
    ui.InputBox("削除を禁止するファイル名を指定してください。", "削除");
    QVERIFY(ui.AskYesNo("よろしいですか？"));
    QCOMPARE(scripted.texts(), (std::vector<std::string>{"Enter a file name to protect from deletion.", "Are you sure?"}));
    QCOMPARE(scripted.inputDefaults(), std::vector<std::string>{"削除"});
  }

  // The picker and the input box as the program opens them: their title and
  // Qt's own buttons in the chosen language.
  void qtDialogsFollow_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("pickerTitle");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Japanese") << Language::Japanese << QStringLiteral("フォルダを選択してください")
                              << QStringLiteral("キャンセル");
    QTest::newRow("English") << Language::English << QStringLiteral("Choose a folder") << QStringLiteral("Cancel");
  }

  void qtDialogsFollow() {
    QFETCH(Language, language);
    QFETCH(QString, pickerTitle);
    QFETCH(QString, cancel);
    Translations translations(language, QStringLiteral("quillconf"));
    if (!translations.complete()) QSKIP("Qt's Japanese translations (qt6-translations-l10n) are not installed");
    QtInteraction ui(QStringLiteral("Setup Quillsweep"));
    QString title;
    QStringList buttons;
    // Reads the open dialog, then closes it as Cancel would.
    auto closeWhenOpen = [&] {
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        buttons.clear();
        for (auto* b : dialog->findChildren<QPushButton*>()) buttons << b->text().remove(QLatin1Char('&'));
        dialog->reject();
      });
    };
    closeWhenOpen();
    QCOMPARE(ui.PickFolder(), NoFolderPicked());
    QCOMPARE(title, pickerTitle);
    QVERIFY2(buttons.contains(cancel), qPrintable(buttons.join(QLatin1Char(' '))));
    closeWhenOpen();
    QCOMPARE(ui.InputBox("x", "y"), std::string());
    QVERIFY2(buttons.contains(cancel), qPrintable(buttons.join(QLatin1Char(' '))));
  }

  // Qt's own buttons follow the language: Japanese by default, English when chosen.
  void messageBoxButtonsFollow() {
    auto yesText = [] {
      QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
      return box.button(QMessageBox::Yes)->text();
    };
    {
      Translations japanese(Language::Japanese, QStringLiteral("quillconf"));
      if (!japanese.complete()) QSKIP("Qt's Japanese translations (qt6-translations-l10n) are not installed");
      QVERIFY2(yesText().contains(QStringLiteral("はい")), qPrintable(yesText()));
    }
    Translations english(Language::English, QStringLiteral("quillconf"));
    QCOMPARE(yesText(), QStringLiteral("&Yes"));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
