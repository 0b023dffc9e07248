// A small driver of the editor's window, not installed: it times a preview
// and renders the window's two pages to PNG files, in a scratch program
// directory and settings store of its own.
//   quillconf_driver preview FOLDER          prints "rows=<n> ms=<t>"
//   quillconf_driver shots FOLDER OUTDIR     writes folder-page.png, behaviour-page.png
//                                            (folder-page-en.png, ... under QUILLSWEEP_LANG=en)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QListWidget>
#include <cstdio>
#include <deque>
#include <iostream>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/interaction.h"
#include "gui/translation.h"
#include "quillconf/folder_page.h"
#include "quillconf/setup_window.h"
#include "settings/protected_names.h"
#include "settings/settings_store.h"

namespace {

// Answers from queues, Yes to every question, and writes every text to stderr.
class DriverInteraction : public quill::Interaction {
 public:
  std::deque<std::string> inputs;
  void ShowMessage(const quill::Message& text) override { std::cerr << "message: " << Shown(text) << "\n"; }
  bool AskYesNo(const quill::Message& text, quill::MessageIcon) override {
    std::cerr << "question: " << Shown(text) << "\n";
    return true;
  }
  std::string InputBox(const quill::Message&, const std::string&) override {
    if (inputs.empty()) return std::string();
    std::string text = inputs.front();
    inputs.pop_front();
    return text;
  }
  std::string PickFolder() override { return quill::NoFolderPicked(); }

 private:
  static std::string Shown(const quill::Message& text) { return text.In(quill::gui::ShownLanguage()); }
};

int Usage() {
  std::cerr << "usage: quillconf_driver preview FOLDER | shots FOLDER OUTDIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The window's language as the program chooses it (QUILLSWEEP_LANG=en for English).
  const quill::Language language = quill::ChooseLanguageFromEnvironment();
  const quill::gui::Translations translations(language, QStringLiteral("quillconf"));
  const bool english = language == quill::Language::English;
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const std::string folder = argv[2];
  if (mode != "preview" && !(mode == "shots" && argc >= 4)) return Usage();

  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  const std::string programDirectory = scratch.path().toStdString();
  quill::SettingsStore store(programDirectory + "/settings.sqlite3");
  // Sample data in the user's language: it is data, not the window's text.
  quill::WriteProtectedNames(store, {{"*.bak", english ? "Backups stay" : "バックアップは残す"},
                                     {"*.doc", english ? "Documents" : "文書"}});
  quill::FolderCode record;
  record.path = folder;
  record.updated = quill::NowOleDate();
  record.opcodes = {0, 128, quill::kGetFile, quill::kDelete};
  record.arguments = {"", english ? "Delete temporary files" : "一時ファイルを全て消す", "1, \"*.*\"", "1"};
  quill::AppendFolderCode(programDirectory, record);

  DriverInteraction ui;
  quill::AppContext ctx{programDirectory, store, ui};
  quill::SetupWindow window(ctx);
  window.FillFromSettings();

  QElapsedTimer timer;
  timer.start();
  window.folderPage().Preview();
  const qint64 ms = timer.elapsed();
  auto* files = window.findChild<QListWidget*>(QStringLiteral("lstFiles"));
  std::printf("rows=%d ms=%lld\n", files->count(), static_cast<long long>(ms));
  if (mode == "preview") return 0;

  const QString out = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(out);
  window.show();
  QApplication::processEvents();
  const QString suffix = english ? QStringLiteral("-en.png") : QStringLiteral(".png");
  bool ok = window.grab().save(out + QStringLiteral("/folder-page") + suffix);
  window.ShowPage(quill::SetupPage::Behaviour);
  auto* names = window.findChild<QListWidget*>(QStringLiteral("lstNonFile"));
  if (names->count() > 0) names->setCurrentRow(0);
  QApplication::processEvents();
  ok = window.grab().save(out + QStringLiteral("/behaviour-page") + suffix) && ok;
  return ok ? 0 : 1;
}
