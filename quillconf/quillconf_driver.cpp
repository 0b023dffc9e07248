// A small driver of the editor's window, not installed: it times a preview
// and renders the window's two pages to PNG files, in a scratch program
// directory and settings store of its own.
//   quillconf_driver preview FOLDER          prints "rows=<n> ms=<t>"
//   quillconf_driver shots FOLDER OUTDIR     writes folder-page.png, behaviour-page.png
//                                            (folder-page-en.png, ... under QUILLSWEEP_LANG=en)
//   quillconf_driver demo FOLDER PROGRAMDIR  fills a program directory and the settings store
//                                            ($XDG_CONFIG_HOME) for the screenshots on a real
//                                            display: FOLDER's program and 30 days of logs
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QListWidget>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <deque>
#include <iostream>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "engine/log_records.h"
#include "platform/clock.h"
#include "platform/interaction.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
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
  std::cerr << "usage: quillconf_driver preview FOLDER | shots FOLDER OUTDIR | demo FOLDER PROGRAMDIR\n";
  return 2;
}

// The sample data of the screenshots, in the user's language: it is data, not the window's text.
void WriteSamples(quill::SettingsStore& store, const std::string& programDirectory, const std::string& folder,
                  bool english) {
  // Sample data in the user's language: it is data, not the window's text.
  quill::WriteProtectedNames(store, {{"*.bak", english ? "Backups stay" : "バックアップは残す"},
                                     {"*.doc", english ? "Documents" : "文書"}});
  quill::FolderCode record;
  record.path = folder;
  record.updated = quill::NowOleDate();
  record.opcodes = {0, 128, quill::kGetFile, quill::kDelete};
  record.arguments = {"", english ? "Delete temporary files" : "一時ファイルを全て消す", "1, \"*.*\"", "1"};
  quill::AppendFolderCode(programDirectory, record);
}

template <typename Record>
void Put(quill::PackedWriter& out, quill::LogKind kind, const Record& record) {
  out.Byte(kind);
  quill::Encode(out, record);
}

// A log for each of the last 30 days that had a run: two folders, some days
// with nothing to delete, a few files protected, some moved to the trash,
// the figures varying by day.
void WriteDemoLogs(const std::string& programDirectory, const std::string& folder) {
  const double now = quill::NowOleDate();
  const std::string folders[] = {folder, folder + "/cache"};
  for (int back = 0; back < 30; ++back) {
    if (back % 7 == 4) continue;  // a day without a run
    quill::PackedWriter out;
    out.Byte(quill::kLogStart);
    quill::RunRecord run;
    run.startTime = std::floor(now - back) + 8.5 / 24;
    for (int f = 0; f < 2; ++f) {
      quill::FolderRecord done;
      done.folder = folders[f];
      done.subfolderFiles = f == 1 ? -1 : 0;
      const int files = (back * 7 + f * 5) % 13;
      for (int i = 0; i < files; ++i) {
        quill::FileRecord file;
        file.folder = folders[f];
        file.directory = folders[f];
        file.fileName = "~tmp" + std::to_string(100 + back * 13 + i) + ".tmp";
        file.size = 40000 + ((back + 3) * (i + 7) * 7919) % 900000;
        file.modified = run.startTime - 10;
        const bool kept = i == 0 && f == 0 && back % 3 == 0;
        // The cache goes to the trash on some days: recoverable, not freed.
        const bool trashed = !kept && f == 1 && back % 4 < 2 && i % 2 == 0;
        file.status = kept ? quill::kStatusProtected : quill::kStatusDone;
        file.message = kept ? "削除禁止ファイルです" : trashed ? "ごみ箱に移動しました" : "削除しました";
        Put(out, quill::kLogFile, file);
        ++done.filesExamined;
        ++run.filesExamined;
        run.bytesExamined += file.size;
        if (kept) continue;
        ++done.filesDeleted;
        ++run.filesDeleted;
        run.bytesDeleted += file.size;
      }
      done.status = quill::kStatusDone;
      done.message = "フォルダレベルは正常終了しました";
      Put(out, quill::kLogFolder, done);
    }
    run.status = quill::kStatusDone;
    run.message = "プログラムレベルは正常終了しました";
    Put(out, quill::kLogRun, run);
    const std::string path = quill::JoinPath(programDirectory, quill::LogFileName(run.startTime));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out.Take();
  }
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
  if (mode != "preview" && !((mode == "shots" || mode == "demo") && argc >= 4)) return Usage();

  if (mode == "demo") {
    const std::string programDirectory = argv[3];
    quill::SettingsStore store(quill::SettingsStore::DefaultPath());
    store.WriteSetting("Quillsweep", "System", "", std::to_string(quill::kCurrentVersion));
    WriteSamples(store, programDirectory, folder, english);
    WriteDemoLogs(programDirectory, folder);
    return 0;
  }

  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  const std::string programDirectory = scratch.path().toStdString();
  quill::SettingsStore store(programDirectory + "/settings.sqlite3");
  WriteSamples(store, programDirectory, folder, english);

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
