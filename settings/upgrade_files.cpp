/*
 * Clears out old files during start-up, telling the user about each one that could not be deleted.
 */
#include "settings/upgrade_files.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/interaction.h"
#include "platform/path_rules.h"

namespace quill {

void DeleteOldLogs(AppContext& ctx, const std::string& pattern, const Message& announcement) {
  const auto names = ListMatching(JoinPath(ctx.programDirectory, pattern), ListingFilter{});
  // With nothing to delete, the user sees no announcement, as when an upgrade is retried.
  if (names.empty()) return;
  ctx.ui.ShowMessage(announcement);
  for (const auto& name : names) DeleteOrReport(ctx, JoinPath(ctx.programDirectory, name));
}

void DeleteOrReport(AppContext& ctx, const std::string& path) {
  // Reported and passed over: a file left behind must not stop every later start.
  if (fs().Unlink(path.c_str()) == 0) return;
  // Saved at once, because building the message below may itself change errno.
  const int error = errno;
  if (error != ENOENT) ctx.ui.ShowMessage(Lines({Message(MessageId::NotDeleted, path), Message::Data(ErrorText(error))}));
}

}  // namespace quill
