// Quillconf, the settings editor: no arguments, one window.
#include <QApplication>

#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "platform/program_directory.h"
#include "quillconf/language_help.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return quill::gui::RunUntilEnd([&]() -> int {
    quill::gui::QtInteraction ui(QStringLiteral("Setup Quillsweep"));
    std::unique_ptr<quill::SettingsStore> store = quill::gui::OpenStoreOrReport(ui);
    if (!store) return 1;
    quill::AppContext ctx{quill::ProgramDirectory(), *store, ui};
    quill::SetupWindow window(ctx);
    ui.SetParent(&window);
    quill::LanguageHelp help(&window);
    if (!window.Start()) return 0;
    window.show();
    return app.exec();
  });
}
