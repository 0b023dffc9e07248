// Starts a window as its program does and exits at its first paint, so that
// a script can time a start until the window shows:
//   bench_window_shown quillconf PROGRAM_DIR   the editor's window over PROGRAM_DIR's Code.lst
//   bench_window_shown empty                   an empty dialog, the floor of any Qt window
// The editor is started as Quillconf's main does, with the program directory
// given instead of the one holding this program; its store is the user's
// (XDG_CONFIG_HOME).
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstring>
#include <iostream>

#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "gui/translation.h"
#include "quillconf/history_view.h"
#include "quillconf/language_help.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"

namespace {

// Quits the application once the watched window has painted.
class QuitAtFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QApplication::quit);
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool editor = argc == 3 && std::strcmp(argv[1], "quillconf") == 0;
  if (!editor && !(argc == 2 && std::strcmp(argv[1], "empty") == 0)) {
    std::cerr << "usage: bench_window_shown quillconf PROGRAM_DIR | empty\n";
    return 2;
  }
  QApplication app(argc, argv);
  QuitAtFirstPaint quit;
  if (!editor) {
    QDialog dialog;
    dialog.installEventFilter(&quit);
    dialog.show();
    return app.exec();
  }
  const quill::gui::Translations language(quill::ChooseLanguageFromEnvironment(), QStringLiteral("quillconf"));
  return quill::gui::RunUntilEnd([&]() -> int {
    quill::gui::QtInteraction ui(quill::gui::Tr("Setup Quillsweep"));
    std::unique_ptr<quill::SettingsStore> store = quill::gui::OpenStoreOrReport(ui);
    if (!store) return 1;
    quill::AppContext ctx{argv[2], *store, ui};
    quill::SetupWindow window(ctx);
    ui.SetParent(&window);
    quill::LanguageHelp help(&window, language.language());
    quill::HistoryKey history(&window, ctx.programDirectory);
    if (!window.Start()) return 1;
    window.installEventFilter(&quit);
    window.show();
    return app.exec();
  });
}
