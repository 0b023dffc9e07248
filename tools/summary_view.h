#pragma once
// The printed forms of the logs' summary: aligned columns for people,
// tab-separated rows for scripts.
#include <optional>
#include <string>

#include "engine/log_summary.h"

namespace quill::logview {

std::string FormatSummaryText(const std::string& folder, std::optional<int> lastDays, const LogSummary& summary);
std::string FormatSummaryTsv(const LogSummary& summary);

}  // namespace quill::logview
