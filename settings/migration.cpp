#include "settings/migration.h"

#include <fcntl.h>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/interaction.h"
#include "platform/path_rules.h"
#include "platform/program_file.h"
#include "platform/temp_folder.h"
#include "platform/text_chars.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/stored_version.h"
#include "settings/upgrade_files.h"

namespace quill {

namespace {

// The 1.30 form (*.tmp;*.bak) as one sum of quoted patterns ("*.tmp"+"*.bak";).
std::string FolderTextFrom130(std::string rest) {
  std::string out;
  while (!rest.empty()) {
    const auto semicolon = rest.find(';');
    if (semicolon != std::string::npos) {
      out += "\"" + rest.substr(0, semicolon) + "\"+";
      rest.erase(0, semicolon + 1);
    } else {
      out += "\"" + rest + "\";";
      rest.clear();
    }
  }
  return out;
}

// A drive's recycle bin as the predecessor named it (C:/RECYCLED): the key
// from its third character on.
bool IsRecycleBin(const std::string& key) {
  return AsciiLower(std::string_view(key).substr(CharsPrefixLength(key, 2))) == "/recycled";
}

void Rewrite130Texts(AppContext& ctx) {
  if (auto pairs = ctx.store.ReadSection(kPredecessorApp, kFoldersSection))
    for (const auto& [key, value] : *pairs) ctx.store.WriteSetting(kPredecessorApp, kFoldersSection, key, FolderTextFrom130(value));
  // Without a usable temporary folder no entry is added: an empty key would
  // name the root once compiled.
  std::string temp = TempFolderPath();
  if (!temp.empty() && temp.back() == '/') temp.pop_back();
  if (!temp.empty()) ctx.store.WriteSetting(kPredecessorApp, kFoldersSection, temp, "\"*.tmp\";");
}

void OfferToDeleteDelList(AppContext& ctx) {
  // The listing finds the log in any letter case (dellist.TXT): what it found
  // is what is deleted. Only a regular file is the old log; anything else in
  // its place is named and left alone.
  ListingFilter anyEntry;
  anyEntry.directories = true;
  std::vector<std::string> found;
  for (const auto& name : ListMatching(JoinPath(ctx.programDirectory, "DelList.txt"), anyEntry)) {
    const std::string path = JoinPath(ctx.programDirectory, name);
    try {
      OpenProgramFile(path, O_RDONLY, WhenMissing::Fail);
    } catch (const QuillError& e) {
      if (e.kind() == ErrorKind::NotRegularFile) {
        ctx.ui.ShowMessage(e.message());
        continue;
      }
      // Unreadable or gone meanwhile: deleting it is still the offer.
    }
    found.push_back(path);
  }
  if (found.empty() || !ctx.ui.AskYesNo(Message(MessageId::DelListQuestion))) return;
  for (const auto& path : found) DeleteOrReport(ctx, path);
}

// Returns true when a recycle bin was left out.
bool SplitSettings(AppContext& ctx) {
  ctx.store.WriteSetting(kAppName, kSystemSection, kVersionKey, "165");
  ctx.store.WriteSetting(kSiblingApp, kSystemSection, kVersionKey, "165");
  struct Copy {
    const RangeSetting& setting;
    const char* application;
  };
  // The same predecessor key feeds both successors; only the defaults differ.
  static const Copy kCopies[] = {
      {kLeftSetting, kAppName},         {kTopSetting, kAppName},         {kWaitTimeSetting, kAppName},
      {kSiblingLeftSetting, kSiblingApp}, {kSiblingTopSetting, kSiblingApp}, {kSiblingWaitTimeSetting, kSiblingApp},
  };
  for (const auto& copy : kCopies)
    ctx.store.WriteSetting(copy.application, kSystemSection, copy.setting.key,
                           ctx.store.ReadSetting(kPredecessorApp, kSystemSection, copy.setting.key,
                                                 std::to_string(copy.setting.defaultValue)));

  bool binLeftOut = false;
  if (auto pairs = ctx.store.ReadSection(kPredecessorApp, kFoldersSection)) {
    for (const auto& [key, value] : *pairs) {
      if (IsRecycleBin(key)) binLeftOut = true;
      else ctx.store.WriteSetting(kAppName, kFoldersSection, key, value);
    }
  }
  return binLeftOut;
}

}  // namespace

namespace {

struct Versions {
  std::optional<int> quillsweep, halloquist, ombrevane;
  bool operator==(const Versions&) const = default;
};

Versions ReadVersions(SettingsStore& store) {
  return {ReadStoredVersion(store, kAppName), ReadStoredVersion(store, kSiblingApp),
          ReadStoredVersion(store, kPredecessorApp, kPredecessorVersionKey)};
}

// The steps from p on, the split and the old logs, once the user agreed.
void Migrate(AppContext& ctx, int p) {
  if (p <= 130) ctx.ui.ShowMessage(Message(MessageId::MigrationStep130));
  if (p <= 140) ctx.ui.ShowMessage(Message(MessageId::MigrationStep140));
  if (p <= 152) {
    OfferToDeleteDelList(ctx);
    ctx.ui.ShowMessage(Message(MessageId::MigrationStep152));
  }
  if (p <= 161) ctx.ui.ShowMessage(Message(MessageId::MigrationStep161));
  ctx.ui.ShowMessage(Message(MessageId::SplitStarts));
  // Every change of the store in one transaction, after the last question: a
  // start broken off half-way leaves the predecessor's settings whole (a
  // retry of the 1.30 rewrite on rewritten texts, or the clash test on a
  // half-copied split, would lose them).
  bool binLeftOut = false;
  ctx.store.InTransaction([&] {
    if (p <= 130) Rewrite130Texts(ctx);
    binLeftOut = SplitSettings(ctx);
    ctx.store.RemoveApplication(kPredecessorApp);
  });
  if (binLeftOut) ctx.ui.ShowMessage(Message(MessageId::RecycleBinLeftOut));
  DeleteOldLogs(ctx, "????／??／??.log", Message(MessageId::MigrationOldLogs));
  ctx.ui.ShowMessage(Message(MessageId::SplitDone));
}

}  // namespace

bool MigratePredecessor(AppContext& ctx) {
  for (;;) {
    const Versions seen = ReadVersions(ctx.store);
    const auto& [q, h, stored] = seen;
    // A version text that is no number is damaged: for a successor it still
    // shows that the successor ran; the predecessor's is refused like a clash.
    const bool successorRan = !q || *q > 0 || !h || *h > 0;
    int p = stored.value_or(1);
    // A negative predecessor version beside a successor is a clash too: taken
    // over, it would set this system back to 1.65 and recompile over Code.lst.
    if (!stored || (p != 0 && successorRan)) {
      ctx.ui.ShowMessage(Message(MessageId::PredecessorDamaged));
      ctx.store.RemoveApplication(kPredecessorApp);
      p = 0;
    }
    if (p == 0) return false;

    // Asked without the lock, so that another program's start is not held up
    // by an open question; the answer holds only for what still stands.
    if (!ctx.ui.AskYesNo(Message(MessageId::SplitQuestion))) {
      ctx.ui.ShowMessage(Message(MessageId::SplitStopped));
      throw EndProgram{};
    }
    Fd lock = LockConversions(ctx.store);
    if (ReadVersions(ctx.store) != seen) continue;  // another program split the settings meanwhile
    Migrate(ctx, p);
    lock.Close();
    return true;
  }
}

}  // namespace quill
