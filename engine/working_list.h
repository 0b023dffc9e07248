#pragma once
// An ordered list of texts indexed from 0, plain (append at the end) or
// sorted (append at the place that keeps ascending ASCII-case-insensitive
// order; equal entries keep their order of arrival). Sorted appends are
// gathered and merged in on the next access, so building a sorted list of n
// entries costs n log n, not n squared.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quill {

class WorkingList {
 public:
  explicit WorkingList(bool sorted = false) : sorted_(sorted) {}

  bool sorted() const { return sorted_; }
  std::size_t Count() const;
  const std::string& At(std::size_t k) const;
  void Replace(std::size_t k, std::string text);
  void Append(std::string text);
  // The entry then stands at k, also in a sorted list (whose order it may break).
  void Insert(std::size_t k, std::string text);
  void Remove(std::size_t k);
  void Clear();
  // Removes every entry for which drop(entry) is true in one pass, visiting
  // entries from the last to the first (the order the filters walk in). An
  // exception from drop leaves the entries visited so far removed and the
  // rest unchanged.
  void RemoveIf(const std::function<bool(const std::string&)>& drop);
  const std::vector<std::string>& Entries() const;

 private:
  void Settle() const;

  bool sorted_;
  mutable std::vector<std::string> entries_;
  mutable std::vector<std::string> pending_;  // sorted appends not yet merged
};

// The five working lists of a program run: lists 1..5 at [0]..[4].
using WorkingLists = std::array<WorkingList, 5>;

}  // namespace quill
