#include "settings/startup_guard.h"

#include "platform/errors.h"
#include "platform/interaction.h"
#include "settings/migration.h"
#include "settings/stored_version.h"
#include "settings/upgrade.h"

namespace quill {

namespace {
const char kRootMessage[] = "ルートにファイルを置いてのでの実行はできません。";
const char kNewerMessage[] =
    "すでに新しいQuillsweepが実行されたことをバージョン情報が示しています。"
    "新しいQuillsweep付属のプログラムをお使いください。";
}  // namespace

std::int32_t StartupGuard(AppContext& ctx) {
  // A text that is no number passes here; the upgrade refuses it as damaged.
  const std::int32_t v = ReadStoredVersion(ctx.store, "Quillsweep").value_or(0);
  // Only the root is handed over with a trailing separator.
  if (!ctx.programDirectory.empty() && ctx.programDirectory.back() == '/') {
    ctx.ui.ShowMessage(kRootMessage);
    throw EndProgram{};
  }
  if (v > kCurrentVersion) {
    ctx.ui.ShowMessage(kNewerMessage);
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
