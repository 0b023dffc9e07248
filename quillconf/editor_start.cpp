// Quillconf's start: one window; "--history DAY" also opens the history view
// at that day (the action of Quillrun's notification). A start while the
// editor already runs brings that one forward instead.
#include "quillconf/editor_start.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/display_start.h"
#include "gui/metrics.h"
#include "gui/program_entry.h"
#include "gui/qt_interaction.h"
#include "gui/translation.h"
#include "gui/window_system.h"
#include "platform/errors.h"
#include "platform/program_directory.h"
#include "platform/single_instance.h"
#include "quillconf/command_line.h"
#include "quillconf/history_view.h"
#include "quillconf/language_help.h"
#include "quillconf/later_starts.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"
#include "settings/stored_version.h"

namespace {

void Print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

constexpr int kHandMs = 5000;  // for the running editor to take a later start's request

void Say(const std::string& text) {
  const std::string line = "Quillconf: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The running editor takes the request, or this start is the one editor;
// the exit status when this start ends here.
std::optional<int> HandToTheRunningEditor(quill::SingleInstance& instance, const quill::InstanceRequest& request) {
  using quill::SingleInstance;
  const quill::RuntimeFolder folder = quill::FindRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"));
  // Twice: a running editor that ends just as this one starts leaves the place to it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    instance = SingleInstance::Claim(folder, "quillconf");
    if (instance.role() == quill::InstanceRole::Alone) {
      Say(instance.note() + "; without a runtime folder of your own, each start opens an editor of its own");
      return std::nullopt;
    }
    if (instance.role() == quill::InstanceRole::First) return std::nullopt;
    const SingleInstance::Handed handed = instance.Hand(request, kHandMs);
    switch (handed.delivery) {
      case SingleInstance::Delivery::Answered:
        return 0;
      case SingleInstance::Delivery::NotAnswered:
        Say("the editor already open (process " + std::to_string(handed.peer) + ") has not answered within " +
            std::to_string(kHandMs / 1000) + " seconds; it comes forward when it is free");
        return 1;
      case SingleInstance::Delivery::NoOne:
        if (attempt == 1) {
          Say("an editor is already open but cannot be reached (" + handed.why + ")");
          return 1;
        }
        break;
    }
  }
  return 1;
}

// The editor's window until it is closed; the exit status.
int RunEditor(QApplication& app, quill::SingleInstance& instance, const quill::InstanceRequest& request,
              const quill::WindowShown& shown) {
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
    quill::LaterStarts later(instance, window, history);
    if (!window.Start()) return 0;
    window.show();
    if (shown) shown(window);
    if (request.command != "show") later.Apply(request);
    later.WindowShown();
    return app.exec();
  });
}

}  // namespace

int quill::StartQuillconf(int argc, char** argv, const WindowShown& shown) {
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
  if (const std::string problem = quill::RestoreRunProblem(parsed); !problem.empty()) {
    Print(stderr, quill::BadUsageText("Quillconf", problem));
    return quill::kBadUsageStatus;
  }

  quill::gui::DisplayStart display("Quillconf", "it needs a desktop session");
  if (!display.ok()) return 1;
  const quill::InstanceRequest request =
      quill::RequestOfThisStart(parsed.Value(quill::kHistoryOption), parsed.Value(quill::kRestoreRunOption));
  quill::SingleInstance instance = quill::SingleInstance::Claim({}, "");
  if (const std::optional<int> status = HandToTheRunningEditor(instance, request)) return *status;
  // Fontconfig reads its configuration while Qt starts and the store opens.
  quill::gui::BeginFaceLookUp();
  auto app = std::make_unique<QApplication>(argc, argv);
  display.Opened();
  quill::gui::NameForDesktop("Quillconf", "quillsweep-quillconf");

  const int status = RunEditor(*app, instance, request, shown);
  quill::gui::EndApplication(app);
  return status;
}
