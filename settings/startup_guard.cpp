#include "settings/startup_guard.h"

#include "platform/errors.h"
#include "platform/interaction.h"
#include "settings/migration.h"
#include "settings/stored_version.h"
#include "settings/upgrade.h"

namespace quill {

std::int32_t StartupGuard(AppContext& ctx) {
  // A text that is no number passes here; the upgrade refuses it as damaged.
  const std::int32_t v = ReadStoredVersion(ctx.store, kAppName).value_or(0);
  // Only the root is handed over with a trailing separator.
  if (!ctx.programDirectory.empty() && ctx.programDirectory.back() == '/') {
    ctx.ui.ShowMessage(Message(MessageId::RootFolder));
    throw EndProgram{};
  }
  if (v > kCurrentVersion) {
    ctx.ui.ShowMessage(Message(MessageId::NewerVersionRan));
    throw EndProgram{};
  }
  return v;
}

void RunStartupSteps(AppContext& ctx) {
  StartupGuard(ctx);
  MigratePredecessor(ctx);
  UpgradeSettings(ctx);
}

}  // namespace quill
