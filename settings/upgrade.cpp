#include "settings/upgrade.h"

#include <cerrno>
#include <string>

#include "engine/code_file.h"
#include "engine/folder_code.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/interaction.h"
#include "settings/folder_text_compiler.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/stored_version.h"
#include "settings/upgrade_files.h"

namespace quill {

namespace {

// Versions × 100. Below the oldest one the stored version is taken as damaged.
constexpr int kOldestUpgradable = 165;
constexpr int kLastWithFolderTexts = 166;  // programs as texts in section "Folders": step A
constexpr int kLastWithCodeForm200 = 200;  // Code.lst without IgnoreSystemProtection: step B

// Step A (1.65 -> 2.00): every folder text becomes a record of the 2.00 form.
void CompileFolderTexts(AppContext& ctx) {
  // Only its absence is passed over: records appended to a Code.lst that
  // stayed would mix with its old entries, once more at every retry.
  const std::string codeFile = CodeFilePath(ctx.programDirectory);
  if (fs().Unlink(codeFile.c_str()) != 0 && errno != ENOENT) ThrowPlatformError(errno);
  if (auto pairs = ctx.store.ReadSection(kAppName, kFoldersSection)) {
    for (const auto& [key, value] : *pairs) {
      FolderCode record;
      record.path = key;
      record.updated = NowOleDate();
      for (auto& slot : CompileFolderText(value)) {
        record.opcodes.push_back(slot.opcode);
        record.arguments.push_back(std::move(slot.argument));
      }
      AppendFolderCode(ctx.programDirectory, record, CodeForm::Version200);
    }
  }
  // Section "Folders" goes together with the version at the very end: a start
  // that fails after this step must find the texts again, since its retry
  // begins with deleting Code.lst.
  ctx.ui.ShowMessage(Message(MessageId::UpgradeStepA));
}

bool ReadsInCurrentForm(const std::string& programDirectory) {
  try {
    ReadFolderList(programDirectory);
    return true;
  } catch (const QuillError& e) {
    if (e.kind() == ErrorKind::ReadError) return false;
    throw;
  }
}

// Step B (2.00 -> 2.10): records gain the fourth flag; old daily logs go.
void ConvertCodeFile(AppContext& ctx) {
  if (!ListMatching(CodeFilePath(ctx.programDirectory), ListingFilter{}).empty()) {
    CodeRewrite rewrite;
    rewrite.readForm = CodeForm::Version200;
    try {
      RewriteCodeFile(ctx.programDirectory, rewrite);
    } catch (const QuillError& e) {
      if (e.kind() != ErrorKind::ReadError) throw;
      // A start broken off after the rename but before the version write left
      // the file converted already: keep it when it reads whole in that form.
      // Otherwise it is damaged, and every start would fail on it again: the
      // user learns which file it is and how to go on.
      if (!ReadsInCurrentForm(ctx.programDirectory))
        throw QuillError(ErrorKind::ReadError, Message(MessageId::DamagedCodeFile, CodeFilePath(ctx.programDirectory)));
    }
  }
  DeleteOldLogs(ctx, "????／??／??.QS", Message(MessageId::UpgradeOldLogs));
  ctx.ui.ShowMessage(Message(MessageId::UpgradeStepB));
}

// What the stored version calls for, asked of the user: true when a
// conversion was agreed to. Throws EndProgram when the start must end.
bool AskForUpgrade(AppContext& ctx, const std::optional<int>& stored) {
  if (stored == 0) {
    ctx.ui.ShowMessage(Message(MessageId::Welcome));
    return false;
  }
  if (!stored || *stored < kOldestUpgradable) {
    ctx.ui.ShowMessage(Message(MessageId::VersionDamaged));
    throw EndProgram{};
  }
  if (*stored >= kCurrentVersion) return false;
  if (!ctx.ui.AskYesNo(Paragraphs({Message(MessageId::UpgradeVersions, VersionText(*stored), VersionText(kCurrentVersion)),
                                   Message(MessageId::UpgradeQuestion)}))) {
    ctx.ui.ShowMessage(Message(MessageId::RunStopped));
    throw EndProgram{};
  }
  return true;
}

// Under the lock: the agreed conversion from v, then the current version.
bool ConvertSettings(AppContext& ctx, int v, bool convert) {
  if (convert) {
    if (v <= kLastWithFolderTexts) CompileFolderTexts(ctx);
    if (v <= kLastWithCodeForm200) ConvertCodeFile(ctx);
    ctx.ui.ShowMessage(Message(MessageId::UpgradeDone, VersionText(v)));
  }
  ctx.store.InTransaction([&] {
    if (convert && v <= kLastWithFolderTexts) ctx.store.RemoveSection(kAppName, kFoldersSection);
    ctx.store.WriteSetting(kAppName, kSystemSection, kVersionKey, std::to_string(kCurrentVersion));
  });
  return convert;
}

}  // namespace

bool UpgradeSettings(AppContext& ctx) {
  for (;;) {
    const std::optional<int> stored = ReadStoredVersion(ctx.store, kAppName);
    // The user answers without the lock, so another program's start is not
    // held up by an open question; what was decided holds only if the
    // version still reads the same under the lock.
    const bool convert = AskForUpgrade(ctx, stored);
    Fd lock = LockConversions(ctx.store);
    if (ReadStoredVersion(ctx.store, kAppName) != stored) continue;  // another program moved it on
    const bool converted = ConvertSettings(ctx, *stored, convert);
    lock.Close();
    return converted;
  }
}

}  // namespace quill
