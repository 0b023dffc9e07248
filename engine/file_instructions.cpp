// The instructions that read the target folder: GetFile, the name, date and
// size filters, and Delete.
#include "engine/instruction_handlers.h"

#include <functional>
#include <optional>

#include "engine/first_seen.h"
#include "engine/pattern_match.h"
#include "engine/subfolders.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/ole_date.h"

namespace quill {

namespace {

// The facts of an entry that counts as an existing file: lstat succeeds and it
// is no directory. A name holding wildcards is taken literally, so it exists
// only when a file of exactly that name does.
std::optional<FileFacts> ExistingFile(const std::string& path) {
  // No file has a NUL in its name; lstat would see only the part before it.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  try {
    FileFacts facts = GetFileFacts(path);
    if (facts.isDirectory) return std::nullopt;
    return facts;
  } catch (const QuillError& e) {
    if (e.kind() == ErrorKind::Platform) return std::nullopt;
    throw;
  }
}

std::int64_t AgeInDays(double date) { return OleDayNumber(NowOleDate()) - OleDayNumber(date); }

// A file's age or size; nullopt when the entry is no existing file.
using Measure = std::function<std::optional<std::int64_t>(const std::string& path)>;

enum class FilterKind { Selecting, Removing };

// The shared frame of the date and size filters: a lower bound N in cell 1,
// an upper bound M in cell 2, each a number or empty, at least one a number.
// Missing entries go in every pass that runs.
void FilterByMeasure(const Cells& c, WorkingLists& lists, const std::string& folder, FilterKind kind,
                     const Measure& measure) {
  if (!c[0].IsList() || !c[1].IsBound() || !c[2].IsBound()) return;
  if (!c[1].isNumber && !c[2].isNumber) return;
  WorkingList& list = TouchList(lists, c[0].number);
  const bool selecting = kind == FilterKind::Selecting;
  if (c[1].isNumber) {
    const std::int64_t n = c[1].number;
    list.RemoveIf([&](const std::string& e) {
      const auto value = measure(folder + e);
      if (!value) return true;
      return selecting ? *value < n : *value >= n;
    });
  }
  if (c[2].isNumber) {
    const std::int64_t m = c[2].number;
    list.RemoveIf([&](const std::string& e) {
      const auto value = measure(folder + e);
      if (!value) return true;
      return selecting ? *value > m : *value <= m;
    });
  }
}

std::optional<std::int64_t> ModifiedAge(const std::string& path) {
  const auto facts = ExistingFile(path);
  if (!facts) return std::nullopt;
  return AgeInDays(facts->modified);
}

Measure FirstSeenAge(FirstSeenStore& store) {
  return [&store](const std::string& path) -> std::optional<std::int64_t> {
    if (!ExistingFile(path)) return std::nullopt;
    return AgeInDays(store.FirstSeenDate(path));
  };
}

std::optional<std::int64_t> Size(const std::string& path) {
  const auto facts = ExistingFile(path);
  if (!facts) return std::nullopt;
  return facts->length;
}

// SelectFile keeps what matches, RemoveFile drops it; both sides lower-cased.
void FilterByPattern(const Cells& c, WorkingLists& lists, bool keepMatches) {
  if (!c[0].IsList() || c[1].isNumber) return;
  const std::string pattern = AsciiLower(QuotedCell(c[1]));
  WorkingList& list = TouchList(lists, c[0].number);
  // Parsed at the first entry, once: an empty list still raises nothing.
  std::optional<CompiledPattern> compiled;
  list.RemoveIf([&](const std::string& e) {
    if (!compiled) compiled.emplace(pattern);
    return compiled->Matches(AsciiLower(e)) != keepMatches;
  });
}

}  // namespace

void GetFile(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  if (!c[0].IsList() || c[1].isNumber) return;
  const std::string pattern = QuotedCell(c[1]);
  AddMatchingFiles(scope.folder, pattern, TouchList(lists, c[0].number));
}

void SelectFile(const Cells& c, WorkingLists& lists, const InstructionScope&) { FilterByPattern(c, lists, true); }
void RemoveFile(const Cells& c, WorkingLists& lists, const InstructionScope&) { FilterByPattern(c, lists, false); }

void SelectDate(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Selecting, ModifiedAge);
}
void RemoveDate(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Removing, ModifiedAge);
}
void SelectDateI(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Selecting, FirstSeenAge(scope.firstSeen));
}
void RemoveDateI(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Removing, FirstSeenAge(scope.firstSeen));
}
void SelectSize(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Selecting, Size);
}
void RemoveSize(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Removing, Size);
}

void Delete(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  if (!c[0].IsList()) return;
  for (const std::string& e : TouchList(lists, c[0].number).Entries()) scope.result.Append(scope.folder + e);
}

}  // namespace quill
