// Quillconf, the settings editor: one window; "--history DAY" also opens the
// history view at that day (the action of Quillrun's notification).
#include <QApplication>

#include "gui/display_start.h"
#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "gui/translation.h"
#include "platform/errors.h"
#include "platform/program_directory.h"
#include "quillconf/history_view.h"
#include "quillconf/language_help.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"

int main(int argc, char** argv) {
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
      ui.ShowMessage(e.what());
      return 1;
    }
    quill::AppContext ctx{programDirectory, *store, ui};
    quill::SetupWindow window(ctx);
    ui.SetParent(&window);
    quill::LanguageHelp help(&window, language.language());
    quill::HistoryKey history(&window, ctx.programDirectory);
    if (!window.Start()) return 0;
    window.show();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--history")) history.Open()->ShowDay(args[2]);
    return app.exec();
  });
}
