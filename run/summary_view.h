#pragma once
// The printed forms of the logs' summary: aligned columns for people,
// tab-separated rows for scripts.
#include <optional>
#include <string>

#include "engine/log_summary.h"
#include "platform/language.h"

namespace quill::logview {

// Why a log was not counted is given in language; the rows for scripts give
// it as a log would store it.
std::string FormatSummaryText(const std::string& folder, std::optional<int> lastDays, const LogSummary& summary,
                              Language language = Language::Japanese);
std::string FormatSummaryTsv(const LogSummary& summary);

}  // namespace quill::logview
