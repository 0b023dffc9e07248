#pragma once
// The two printed forms of a daily log: text a person reads at a glance, and
// tab-separated rows for scripts.
#include <string>

#include "engine/log_reader.h"

namespace quill::logview {

// "2026-12-20 08:15:02" in local time; a value no clock gives is shown as such.
std::string FormatDate(double oleDate);

// Log text as stored (UTF-8 bytes), with control bytes shown as \xNN so that a
// crafted file name cannot drive the terminal. The TSV form also escapes the
// backslash, tab, newline and carriage return as \\ \t \n \r.
std::string ShowText(const std::string& text, bool tsv);

// Done: what a run did (a log). Planned: what a dry run found a run would do
// now: "would delete" or "would trash", without a message (nothing has
// happened yet), or "would fail" with what stands in the way.
enum class Tense { Done, Planned };

std::string FormatText(const std::string& source, const ParsedLog& log, Tense tense = Tense::Done);
std::string FormatTsv(const ParsedLog& log);

}  // namespace quill::logview
