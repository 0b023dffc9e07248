/*
 * Turns the exceptions of a program's start and run into plain results: a QuillError from opening
 * the store becomes a shown message and nullptr, and EndProgram becomes false or exit code 0.
 * Other exceptions pass on to the caller.
 */
#include "gui/program_entry.h"

#include "platform/errors.h"
#include "platform/interaction.h"
#include "settings/settings_store.h"
#include "settings/startup_guard.h"

namespace quill::gui {

std::unique_ptr<SettingsStore> OpenStoreOrReport(Interaction& ui) {
  try {
    return std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
  } catch (const QuillError& e) {
    ui.ShowMessage(e.message());
    return nullptr;
  }
}

bool RunStartup(AppContext& ctx) {
  try {
    RunStartupSteps(ctx);
    return true;
  } catch (const EndProgram&) {
    return false;
  }
}

int RunUntilEnd(const std::function<int()>& body) {
  try {
    return body();
  } catch (const EndProgram&) {
    return 0;
  }
}

}  // namespace quill::gui
