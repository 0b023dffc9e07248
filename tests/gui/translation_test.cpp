// The language of the windows: captions and messages follow the chosen
// language, and the Japanese default brings Qt's own dialogs along.
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/qt_interaction.h"
#include "gui/translation.h"

using namespace quill;
using namespace quill::gui;

Q_DECLARE_METATYPE(quill::Language)

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  // Captions come from the catalogues, messages from the table; data stays
  // as it is, and the language lasts as long as its Translations.
  void windowsFollowTheTranslations() {
    const Message message = Lines({Message(MessageId::NotDeleted, "/home/u/日記%1.txt"), Message::Data("Permission denied")});
    QCOMPARE(ShownLanguage(), quill::Language::Japanese);
    {
      Translations english(quill::Language::English, QStringLiteral("quillconf"));
      QVERIFY(english.complete());
      QCOMPARE(ShownLanguage(), quill::Language::English);
      QCOMPARE(Tr("保存"), QStringLiteral("Save"));
      QCOMPARE(Tr(message), QStringLiteral("Could not delete \"/home/u/日記%1.txt\".\r\nPermission denied"));
    }
    QCOMPARE(ShownLanguage(), quill::Language::Japanese);
    QCOMPARE(Tr("保存"), QStringLiteral("保存"));
    QCOMPARE(Tr(message), QStringLiteral("「/home/u/日記%1.txt」を削除できませんでした。\r\nPermission denied"));
  }

  // The picker and the input box as the program opens them: their title and
  // Qt's own buttons in the chosen language.
  void qtDialogsFollow_data() {
    QTest::addColumn<quill::Language>("language");
    QTest::addColumn<QString>("pickerTitle");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("Japanese") << quill::Language::Japanese << QStringLiteral("フォルダを選択してください")
                              << QStringLiteral("キャンセル") << QStringLiteral("削除を禁止するファイル名を指定してください。");
    QTest::newRow("English") << quill::Language::English << QStringLiteral("Choose a folder") << QStringLiteral("Cancel")
                             << QStringLiteral("Enter a file name to protect from deletion.");
  }

  void qtDialogsFollow() {
    QFETCH(quill::Language, language);
    QFETCH(QString, pickerTitle);
    QFETCH(QString, cancel);
    QFETCH(QString, prompt);
    Translations translations(language, QStringLiteral("quillconf"));
    if (!translations.complete()) QSKIP("Qt's Japanese translations (qt6-translations-l10n) are not installed");
    QtInteraction ui(QStringLiteral("Setup Quillsweep"));
    QString title, label, value;
    QStringList buttons;
    // Reads the open dialog, then closes it as Cancel would.
    auto closeWhenOpen = [&] {
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
          label = input->labelText();
          value = input->textValue();
        }
        buttons.clear();
        for (auto* b : dialog->findChildren<QPushButton*>()) buttons << b->text().remove(QLatin1Char('&'));
        dialog->reject();
      });
    };
    closeWhenOpen();
    QCOMPARE(ui.PickFolder(), NoFolderPicked());
    QCOMPARE(title, pickerTitle);
    QVERIFY2(buttons.contains(cancel), qPrintable(buttons.join(QLatin1Char(' '))));
    // The prompt follows the language; the default text is data and stays.
    closeWhenOpen();
    QCOMPARE(ui.InputBox(Message(MessageId::EnterProtectedName), "削除"), std::string());
    QVERIFY2(buttons.contains(cancel), qPrintable(buttons.join(QLatin1Char(' '))));
    QCOMPARE(label, prompt);
    QCOMPARE(value, QStringLiteral("削除"));
  }

  // Qt's own buttons follow the language: Japanese by default, English when chosen.
  void messageBoxButtonsFollow() {
    auto yesText = [] {
      QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
      return box.button(QMessageBox::Yes)->text();
    };
    {
      Translations japanese(quill::Language::Japanese, QStringLiteral("quillconf"));
      if (!japanese.complete()) QSKIP("Qt's Japanese translations (qt6-translations-l10n) are not installed");
      QVERIFY2(yesText().contains(QStringLiteral("はい")), qPrintable(yesText()));
    }
    Translations english(quill::Language::English, QStringLiteral("quillconf"));
    QCOMPARE(yesText(), QStringLiteral("&Yes"));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
