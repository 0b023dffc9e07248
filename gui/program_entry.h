#pragma once
// The start of a windowed program: open the settings store (a failure is
// shown and ends the program, leaving the file alone), run the shared
// start-up steps, and turn "end the program" into an immediate exit.
#include <functional>
#include <memory>

#include "settings/app_context.h"

namespace quill {
class SettingsStore;
}

namespace quill::gui {

// The store at SettingsStore::DefaultPath(); nullptr after showing the
// store's error text through ui.
std::unique_ptr<SettingsStore> OpenStoreOrReport(Interaction& ui);

// RunStartupSteps; false when a step ended the program.
bool RunStartup(AppContext& ctx);

// Runs body and returns its exit code; EndProgram becomes exit code 0.
int RunUntilEnd(const std::function<int()>& body);

}  // namespace quill::gui
