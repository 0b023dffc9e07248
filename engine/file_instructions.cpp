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
#include "platform/path_rules.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

// The facts of an entry that counts as an existing file: reached inside the
// folder's tree and no directory. A name holding wildcards is taken
// literally, so it exists only when a file of exactly that name does.
std::optional<FileFacts> ExistingFile(FolderWalk& walk, const std::string& path) {
  EntryStat st;
  if (!walk.tree().Stat(path, st).done() || S_ISDIR(st.st.st_mode)) return std::nullopt;
  return FactsOf(st.st, SplitPath(path).name);
}

// Ages count midnights up to the present day, read once per filter, so
// that every entry of one filter is aged against the same day.
std::int64_t Today() { return OleDayNumber(NowOleDate()); }
std::int64_t AgeInDays(std::int64_t today, double date) { return today - OleDayNumber(date); }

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
  std::string path;  // one buffer for every entry's full path
  auto measureEntry = [&](const std::string& e) { return measure(path.assign(folder).append(e)); };
  if (c[1].isNumber) {
    const std::int64_t n = c[1].number;
    list.RemoveIf([&](const std::string& e) {
      const auto value = measureEntry(e);
      if (!value) return true;
      return selecting ? *value < n : *value >= n;
    });
  }
  if (c[2].isNumber) {
    const std::int64_t m = c[2].number;
    list.RemoveIf([&](const std::string& e) {
      const auto value = measureEntry(e);
      if (!value) return true;
      return selecting ? *value > m : *value <= m;
    });
  }
}

Measure ModifiedAge(FolderWalk& walk) {
  return [&walk, today = Today()](const std::string& path) -> std::optional<std::int64_t> {
    const auto facts = ExistingFile(walk, path);
    if (!facts) return std::nullopt;
    return AgeInDays(today, facts->modified);
  };
}

// Both walks of a first-seen filter are one pass over the store: it is
// locked once, and each file's facts are read once, under the lock. The pass
// reads the present moment once: a file first seen during the filter is
// recorded with the same moment that every age is counted to, so it is 0
// days old even when the filter crosses midnight.
void FilterByFirstSeenAge(const Cells& c, WorkingLists& lists, const InstructionScope& scope, FilterKind kind) {
  FirstSeenStore::Pass pass(scope.firstSeen);
  if (c[0].IsList() && c[0].number >= 1) pass.ExpectLookUps(lists[static_cast<std::size_t>(c[0].number - 1)].Count());
  const Measure age = [&, today = OleDayNumber(pass.now())](const std::string& path) -> std::optional<std::int64_t> {
    const auto date = pass.FirstSeenDate(path, [&] { return ExistingFile(scope.walk, path); });
    if (!date) return std::nullopt;
    return AgeInDays(today, *date);
  };
  FilterByMeasure(c, lists, scope.folder, kind, age);
  pass.Finish();
}

Measure Size(FolderWalk& walk) {
  return [&walk](const std::string& path) -> std::optional<std::int64_t> {
    const auto facts = ExistingFile(walk, path);
    if (!facts) return std::nullopt;
    return facts->length;
  };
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
  AddMatchingFiles(scope.walk, scope.folder, pattern, TouchList(lists, c[0].number));
}

void SelectFile(const Cells& c, WorkingLists& lists, const InstructionScope&) { FilterByPattern(c, lists, true); }
void RemoveFile(const Cells& c, WorkingLists& lists, const InstructionScope&) { FilterByPattern(c, lists, false); }

void SelectDate(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Selecting, ModifiedAge(scope.walk));
}
void RemoveDate(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Removing, ModifiedAge(scope.walk));
}
void SelectDateI(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByFirstSeenAge(c, lists, scope, FilterKind::Selecting);
}
void RemoveDateI(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByFirstSeenAge(c, lists, scope, FilterKind::Removing);
}
void SelectSize(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Selecting, Size(scope.walk));
}
void RemoveSize(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  FilterByMeasure(c, lists, scope.folder, FilterKind::Removing, Size(scope.walk));
}

void Delete(const Cells& c, WorkingLists& lists, const InstructionScope& scope) {
  if (!c[0].IsList()) return;
  for (const std::string& e : TouchList(lists, c[0].number).Entries()) scope.result.Add(scope.folder, e);
}

}  // namespace quill
