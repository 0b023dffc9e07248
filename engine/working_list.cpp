/*
 * Keeps the list in two vectors: appends to a sorted list gather in pending_, and Settle sorts and
 * merges them into entries_ before any access by index. Settle works on mutable members, so even a
 * const read such as At can move entries and invalidate references taken earlier. A plain list
 * leaves pending_ empty, which makes Settle return at once.
 */
#include "engine/working_list.h"

#include <algorithm>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/name_order.h"

namespace quill {

void WorkingList::Settle() const {
  if (pending_.empty()) return;
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const std::string& a, const std::string& b) { return CaselessLess(a, b); });
  if (entries_.empty()) {
    entries_.swap(pending_);
    return;
  }
  // Merge from the back into the grown vector: no second buffer, and only the
  // entries behind the first newcomer move. An existing entry stays in front
  // of an equal newcomer, so equal entries keep their order of arrival.
  std::size_t i = entries_.size();
  std::size_t j = pending_.size();
  std::size_t w = i + j;
  entries_.resize(w);
  // With entries a, c and newcomer B, c moves to slot 2, B takes slot 1, and the loop ends with a
  // untouched.
  while (j > 0) {
    if (i > 0 && CaselessLess(pending_[j - 1], entries_[i - 1])) {
      entries_[--w] = std::move(entries_[--i]);
    } else {
      entries_[--w] = std::move(pending_[--j]);
    }
  }
  pending_.clear();
}

// Needs no Settle, since merging leaves the total unchanged.
std::size_t WorkingList::Count() const { return entries_.size() + pending_.size(); }

const std::string& WorkingList::At(std::size_t k) const {
  Settle();
  if (k >= entries_.size()) ThrowOutOfRange();
  return entries_[k];
}

// The new text stays at k even in a sorted list; nothing is sorted again.
void WorkingList::Replace(std::size_t k, std::string text) {
  Settle();
  if (k >= entries_.size()) ThrowOutOfRange();
  entries_[k] = std::move(text);
}

void WorkingList::Append(std::string text) {
  if (sorted_) {
    pending_.push_back(std::move(text));
  } else {
    entries_.push_back(std::move(text));
  }
}

void WorkingList::Insert(std::size_t k, std::string text) {
  Settle();
  // k equal to the size is allowed and inserts at the end.
  if (k > entries_.size()) ThrowOutOfRange();
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(k), std::move(text));
}

void WorkingList::Remove(std::size_t k) {
  Settle();
  if (k >= entries_.size()) ThrowOutOfRange();
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(k));
}

void WorkingList::Clear() {
  entries_.clear();
  pending_.clear();
}

void WorkingList::RemoveIf(const std::function<bool(const std::string&)>& drop) {
  Settle();
  const std::size_t n = entries_.size();
  // Entries stay in place until drop has seen them; one not reached, or whose call threw, keeps 0
  // and survives compact.
  std::vector<char> dropped(n, 0);
  auto compact = [&] {
    std::size_t w = 0;
    for (std::size_t r = 0; r < n; ++r) {
      if (dropped[r]) continue;
      if (w != r) entries_[w] = std::move(entries_[r]);
      ++w;
    }
    entries_.resize(w);
  };
  try {
    for (std::size_t i = n; i-- > 0;) dropped[i] = drop(entries_[i]) ? 1 : 0;
  } catch (...) {
    compact();
    throw;
  }
  compact();
}

const std::vector<std::string>& WorkingList::Entries() const {
  Settle();
  return entries_;
}

}  // namespace quill
