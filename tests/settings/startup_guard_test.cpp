/*
 * Checks that the start-up guard hands back the stored version number, or 0 when there is none or
 * the text is no number, and that it ends the program with one message when the program lies in
 * the root or the stored version is above 210. The table drives StartupGuard alone, and the last
 * test runs the whole start sequence to show that the refusal comes before the store changes.
 */
#include "settings/startup_guard.h"

#include "platform/errors.h"
#include "startup_fixture.h"

namespace quill {
namespace {

using testing::Seen;

const char kRoot[] = "ルートにファイルを置いてのでの実行はできません。";
const char kNewer[] =
    "すでに新しいQuillsweepが実行されたことをバージョン情報が示しています。新しいQuillsweep付属のプログラムをお使いください。";

class StartupGuardTest : public testing::StartupFixture {};

TEST_F(StartupGuardTest, RefusesTheRootFirstThenNewerVersions) {
  struct Row {
    const char* name;
    std::optional<std::string> version;
    bool inRoot;
    std::optional<std::int32_t> passes;  // the result; nullopt: the program ends
    std::vector<std::string> messages;
  };
  const Row rows[] = {
      {"no settings", std::nullopt, false, 0, {}},
      {"current version", "210", false, 210, {}},
      {"old version", "165", false, 165, {}},
      {"newer version", "211", false, std::nullopt, {kNewer}},
      {"root before the newer version", "300", true, std::nullopt, {kRoot}},
      {"root without settings", std::nullopt, true, std::nullopt, {kRoot}},
      {"not a number passes to the upgrade", "abc", false, 0, {}},
  };
  for (const auto& row : rows) {
    // The rows share one store and one user, so a row without a version would otherwise inherit
    // the version and messages before it.
    store.RemoveApplication("Quillsweep");
    ui.Clear();
    if (row.version) Seed("Quillsweep", "System", kVersionKey, *row.version);
    const std::string dir = row.inRoot ? "/" : program.path();
    AppContext here{dir, store, ui};
    if (row.passes) {
      EXPECT_EQ(StartupGuard(here), *row.passes) << row.name;
    } else {
      EXPECT_THROW(StartupGuard(here), EndProgram) << row.name;
    }
    EXPECT_EQ(Seen(ui), row.messages) << row.name;
  }
}

TEST_F(StartupGuardTest, NewerVersionEndsTheStartBeforeAnyOtherStep) {
  Seed("Quillsweep", "System", kVersionKey, "211");
  // Rows of a second application are in the store as well, so the dump comparison covers both.
  Seed("Ombrevane", "System", "Version", "165");
  const auto before = testing::DumpStore(storePath);
  EXPECT_THROW(RunStartupSteps(ctx), EndProgram);
  EXPECT_EQ(Seen(ui), std::vector<std::string>{kNewer});
  EXPECT_EQ(testing::DumpStore(storePath), before);
}

}  // namespace
}  // namespace quill
