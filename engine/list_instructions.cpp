// The instructions that work on the working lists alone: clearing, copying,
// combining and filtering lists, and editing every entry.
#include "engine/instruction_handlers.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/text_chars.h"
#include "platform/text_search.h"

namespace quill {

namespace {

bool DistinctLists(const Cells& c, int count) {
  for (int i = 0; i < count; ++i) {
    if (!c[i].IsList()) return false;
    for (int j = 0; j < i; ++j) {
      if (c[i].number == c[j].number) return false;
    }
  }
  return true;
}

std::unordered_set<std::string> LowerCasedSet(const WorkingList& list) {
  std::unordered_set<std::string> set;
  set.reserve(list.Count());
  for (const std::string& e : list.Entries()) set.insert(AsciiLower(e));
  return set;
}

// Replaces every entry by edit(entry), walking from the last to the first;
// with dropEmpty an entry that became empty is removed. An error from edit
// leaves the entries visited before it edited and the rest as they were.
void EditEntries(WorkingList& list, const std::function<std::string(const std::string&)>& edit,
                 bool dropEmpty) {
  std::vector<std::string> edited;  // the kept entries' new texts, last entry first
  auto apply = [&] {
    // The kept visited entries are the last edited.size() entries of the list.
    const std::size_t n = list.Count();
    for (std::size_t j = 0; j < edited.size(); ++j) list.Replace(n - 1 - j, std::move(edited[j]));
  };
  try {
    list.RemoveIf([&](const std::string& e) {
      std::string next = edit(e);
      if (dropEmpty && next.empty()) return true;
      edited.push_back(std::move(next));
      return false;
    });
  } catch (...) {
    apply();
    throw;
  }
  apply();
}

// AddLeft and its kin: a list and a quoted text.
void AddText(const Cells& c, WorkingLists& lists,
             const std::function<std::string(const std::string& entry, const std::string& text)>& join) {
  if (!c[0].IsList() || c[1].isNumber) return;
  const std::string text = QuotedCell(c[1]);
  EditEntries(TouchList(lists, c[0].number), [&](const std::string& e) { return join(e, text); }, false);
}

}  // namespace

void ListClear(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!c[0].IsList()) return;
  TouchList(lists, c[0].number).Clear();
}

void ListCopy(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!DistinctLists(c, 2)) return;
  WorkingList& a = TouchList(lists, c[0].number);
  const WorkingList& b = TouchList(lists, c[1].number);
  for (const std::string& e : b.Entries()) a.Append(e);
}

void AndList(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!DistinctLists(c, 3)) return;
  WorkingList& t = TouchList(lists, c[0].number);
  const WorkingList& a = TouchList(lists, c[1].number);
  const WorkingList& b = TouchList(lists, c[2].number);
  // An entry of A equal to k entries of B is appended k times.
  std::unordered_map<std::string, std::size_t> inB;
  for (const std::string& e : b.Entries()) ++inB[e];
  for (const std::string& e : a.Entries()) {
    auto found = inB.find(e);
    if (found == inB.end()) continue;
    for (std::size_t k = 0; k < found->second; ++k) t.Append(e);
  }
}

void XorList(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!DistinctLists(c, 3)) return;
  WorkingList& t = TouchList(lists, c[0].number);
  const WorkingList& a = TouchList(lists, c[1].number);
  const WorkingList& b = TouchList(lists, c[2].number);
  const std::unordered_set<std::string> inA(a.Entries().begin(), a.Entries().end());
  const std::unordered_set<std::string> inB(b.Entries().begin(), b.Entries().end());
  for (const std::string& e : a.Entries()) {
    if (!inB.contains(e)) t.Append(e);
  }
  for (const std::string& e : b.Entries()) {
    if (!inA.contains(e)) t.Append(e);
  }
}

void SelectList(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!DistinctLists(c, 2)) return;
  WorkingList& a = TouchList(lists, c[0].number);
  const WorkingList& b = TouchList(lists, c[1].number);
  if (b.Count() == 0) return;  // an empty selection leaves the list as it is
  const auto keep = LowerCasedSet(b);
  a.RemoveIf([&](const std::string& e) { return !keep.contains(AsciiLower(e)); });
}

void RemoveList(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!DistinctLists(c, 2)) return;
  WorkingList& a = TouchList(lists, c[0].number);
  const WorkingList& b = TouchList(lists, c[1].number);
  const auto drop = LowerCasedSet(b);
  a.RemoveIf([&](const std::string& e) { return drop.contains(AsciiLower(e)); });
}

void AddLeft(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  AddText(c, lists, [](const std::string& e, const std::string& t) { return t + e; });
}
void AddRight(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  AddText(c, lists, [](const std::string& e, const std::string& t) { return e + t; });
}
void AddMainName(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  AddText(c, lists, [](const std::string& e, const std::string& t) { return t + "." + e; });
}
void AddExeName(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  AddText(c, lists, [](const std::string& e, const std::string& t) { return e + "." + t; });
}

namespace {

// Counts are of characters (a UTF-8 sequence is one), so a Japanese name is
// never cut inside a character.
std::size_t CharCount(std::string_view e) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < e.size(); pos += CharLength(e, pos)) ++count;
  return count;
}

}  // namespace

void KillLeft(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!c[0].IsList() || !c[1].isNumber) return;
  const std::int64_t n = c[1].number;
  EditEntries(
      TouchList(lists, c[0].number),
      [n](const std::string& e) {
        if (n < 0) ThrowInvalidArgument();
        return e.substr(CharsPrefixLength(e, static_cast<std::size_t>(n)));
      },
      true);
}

void KillRight(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!c[0].IsList() || !c[1].isNumber) return;
  const std::int64_t n = c[1].number;
  EditEntries(
      TouchList(lists, c[0].number),
      [n](const std::string& e) {
        if (n < 0) return e;  // a negative count cuts nothing
        const std::size_t length = CharCount(e);
        if (n > static_cast<std::int64_t>(length)) ThrowInvalidArgument();
        return e.substr(0, CharsPrefixLength(e, length - static_cast<std::size_t>(n)));
      },
      true);
}

void KillMainName(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!c[0].IsList()) return;
  EditEntries(
      TouchList(lists, c[0].number),
      [](const std::string& e) {
        const auto dot = LastPosition(e, ".");
        return dot == 0 ? std::string() : e.substr(static_cast<std::size_t>(dot));
      },
      true);
}

void KillExeName(const Cells& c, WorkingLists& lists, const InstructionScope&) {
  if (!c[0].IsList()) return;
  EditEntries(
      TouchList(lists, c[0].number),
      [](const std::string& e) {
        const auto dot = LastPosition(e, ".");
        return dot == 0 ? e : e.substr(0, static_cast<std::size_t>(dot - 1));
      },
      true);
}

}  // namespace quill
