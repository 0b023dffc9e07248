// Quillconf, the settings editor: one window; "--history DAY" also opens the
// history view at that day (the action of Quillrun's notification).
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/display_start.h"
#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "gui/translation.h"
#include "platform/errors.h"
#include "platform/program_directory.h"
#include "quillconf/command_line.h"
#include "quillconf/history_view.h"
#include "quillconf/language_help.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"
#include "settings/stored_version.h"

namespace {

void Print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace

int main(int argc, char** argv) {
  // Read before any display is needed, so --help and a bad form work anywhere.
  const quill::ParsedArguments parsed =
      quill::ParseArguments(quill::QuillconfOptions(), std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.problem.empty()) {
    Print(stderr, quill::BadUsageText("Quillconf", parsed.problem));
    return quill::kBadUsageStatus;
  }
  if (parsed.Has(quill::kHelpOption)) {
    Print(stdout, quill::QuillconfUsage());
    return 0;
  }
  if (parsed.Has(quill::kVersionOption)) {
    Print(stdout, quill::VersionLine("Quillconf"));
    return 0;
  }

  quill::gui::DisplayStart display("Quillconf", "it needs a desktop session");
  if (!display.ok()) return 1;
  QApplication app(argc, argv);
  display.Opened();
  const quill::gui::Translations language(quill::ChooseLanguageFromEnvironment(), QStringLiteral("quillconf"));
  return quill::gui::RunUntilEnd([&]() -> int {
    quill::gui::QtInteraction ui(quill::gui::Tr("Setup Quillsweep"));
    std::unique_ptr<quill::SettingsStore> store = quill::gui::OpenStoreOrReport(ui);
    if (!store) return 1;
    std::string programDirectory;
    try {
      programDirectory = quill::ProgramDirectory(quill::DataFolder::Create);
    } catch (const quill::QuillError& e) {
      ui.ShowMessage(e.message());
      return 1;
    }
    quill::AppContext ctx{programDirectory, *store, ui};
    quill::SetupWindow window(ctx);
    ui.SetParent(&window);
    quill::LanguageHelp help(&window, language.language());
    quill::HistoryKey history(&window, ctx.programDirectory);
    if (!window.Start()) return 0;
    window.show();
    if (const std::string* day = parsed.Value(quill::kHistoryOption))
      history.Open()->ShowDay(QString::fromStdString(*day));
    return app.exec();
  });
}
