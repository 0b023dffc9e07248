#pragma once
// File chores shared by the upgrade and the predecessor migration.
#include <string>

#include "platform/message.h"
#include "settings/app_context.h"

namespace quill {

// Deletes the file; a failure other than its absence is shown with the
// platform's error text and the start goes on.
void DeleteOrReport(AppContext& ctx, const std::string& path);

// When files of the program directory match pattern (the file system's
// wildcard rule), shows announcement and deletes each with DeleteOrReport.
void DeleteOldLogs(AppContext& ctx, const std::string& pattern, const Message& announcement);

}  // namespace quill
