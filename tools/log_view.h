#pragma once
// The two printed forms of a daily log: text a person reads at a glance, and
// tab-separated rows for scripts.
#include <string>

#include "engine/log_reader.h"
#include "platform/shown_text.h"

namespace quill::logview {

// "2026-12-20 08:15:02" in local time; a value no clock gives is shown as such.
std::string FormatDate(double oleDate);

// Log text as stored, escaped by the one rule of platform/shown_text.h so
// that a crafted file name cannot drive the terminal; the TSV form also
// escapes the backslash, tab, newline and carriage return.
inline std::string ShowText(const std::string& text, bool tsv) {
  return quill::ShowText(text, tsv ? TextForm::Row : TextForm::Line);
}

// Done: what a run did (a log). Planned: what a dry run found a run would do
// now; its planned deletions carry no message.
enum class Tense { Done, Planned };

std::string FormatText(const std::string& source, const ParsedLog& log, Tense tense = Tense::Done);
std::string FormatTsv(const ParsedLog& log);

}  // namespace quill::logview
