// Quillrun: started at log-on, it cleans every configured folder once and ends.
#include <QApplication>
#include <cstdlib>

#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "platform/program_directory.h"
#include "quillrun/fmain_window.h"
#include "quillrun/run_driver.h"
#include "settings/settings_store.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quill::gui::QtInteraction ui(QStringLiteral("Quillsweep"));
  auto store = quill::gui::OpenStoreOrReport(ui);
  if (!store) return EXIT_FAILURE;
  quill::AppContext ctx{quill::ProgramDirectory(), *store, ui};
  quill::FMainWindow window;
  ui.SetParent(&window);
  return quill::gui::RunUntilEnd([&] {
    quill::RunQuillrun(ctx, window);
    return EXIT_SUCCESS;
  });
}
