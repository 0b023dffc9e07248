#pragma once
// The two printed forms of a daily log: text a person reads at a glance, and
// tab-separated rows for scripts.
#include <string>
#include <string_view>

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
// now: "would delete" or "would trash", without a message (nothing has
// happened yet), or "would fail" with what stands in the way.
enum class Tense { Done, Planned };

// Where a printed form goes, piece by piece, so that a long log is never
// held as text. Full() stops the printing early.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Put(std::string_view text) = 0;
  virtual bool Full() const { return false; }
};

// Collects the text; with a limit, it stops taking text (and is Full) at the
// first piece that would pass it.
class StringSink : public TextSink {
 public:
  explicit StringSink(std::size_t limit = std::string::npos) : limit_(limit) {}
  void Put(std::string_view piece) override {
    if (full_ || text.size() + piece.size() > limit_) {
      full_ = true;
      return;
    }
    text.append(piece);
  }
  bool Full() const override { return full_; }
  std::string text;

 private:
  std::size_t limit_;
  bool full_ = false;
};

// The two forms of a log, written as it is read: the text form reads the
// log twice (each run and folder is headed by its totals, which the log
// gives after their entries), the TSV form once. Each returns the damage that
// ended the log, or nullopt.
std::optional<LogDamage> WriteText(const std::string& source, const LogEntries& log, TextSink& out,
                                   Tense tense = Tense::Done);
std::optional<LogDamage> WriteTsv(const LogEntries& log, TextSink& out);

// The same for a log in memory, as text.
std::string FormatText(const std::string& source, const ParsedLog& log, Tense tense = Tense::Done);
std::string FormatTsv(const ParsedLog& log);

}  // namespace quill::logview
