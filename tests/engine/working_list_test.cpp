/*
 * Checks the list of names in its two modes, plain and sorted, chosen when it is constructed.
 * Append is the call that honours the sorting; Insert and Replace put an entry exactly where they
 * are told. Bad positions raise and leave the entries alone, and RemoveIf is held to its order of
 * visits and to what remains when its predicate throws.
 */
#include "engine/working_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/named_row.h"

namespace quill {
namespace {

using Entries = std::vector<std::string>;

WorkingList Filled(bool sorted, const Entries& entries) {
  WorkingList list(sorted);
  for (const auto& e : entries) list.Append(e);
  return list;
}

struct SortedCase : quilltest::NamedRow {
  Entries appended;
  Entries expected;
};

class SortedAppend : public ::testing::TestWithParam<SortedCase> {};

// Entries that differ only in case count as equal and keep their arrival order: X, a, x, A becomes
// a, A, X, x. Bytes above ASCII must compare as unsigned, or "\xE3" would sort before "z".
TEST_P(SortedAppend, KeepsCaselessAscendingOrderAndArrivalOrderOfEquals) {
  const auto& c = GetParam();
  const WorkingList list = Filled(true, c.appended);
  EXPECT_EQ(list.Count(), c.expected.size());
  EXPECT_EQ(list.Entries(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortedAppend,
    ::testing::Values(
        SortedCase{"Empty", {}, {}},
        SortedCase{"CaseIgnored", {"b.txt", "A.txt", "c.TXT", "a2"}, {"A.txt", "a2", "b.txt", "c.TXT"}},
        SortedCase{"EqualsKeepArrival", {"X", "a", "x", "A"}, {"a", "A", "X", "x"}},
        SortedCase{"PrefixFirst", {"ab", "a", "abc"}, {"a", "ab", "abc"}},
        SortedCase{"BytesAboveAscii", {"\xE3\x81\x82", "z", "Z"}, {"z", "Z", "\xE3\x81\x82"}}),
    quilltest::RowName());

// Reading in the middle must not upset later appends: "B" was there before "b", so it stays ahead
// of it although "b" arrives after the read.
TEST(WorkingListTest, SortedAppendsAfterAReadMergeWithEarlierEntriesFirst) {
  WorkingList list(true);
  list.Append("m");
  list.Append("B");
  EXPECT_EQ(list.At(0), "B");
  list.Append("b");
  list.Append("a");
  EXPECT_EQ(list.Entries(), (Entries{"a", "B", "b", "m"}));
}

TEST(WorkingListTest, PlainListOperations) {
  WorkingList list = Filled(false, {"c", "a", "b"});
  EXPECT_EQ(list.Entries(), (Entries{"c", "a", "b"}));
  // Position 4 in the next call equals the count after this insert, so it appends. Remove(2) then
  // takes out "a", which this insert had moved up from 1.
  list.Insert(1, "x");
  list.Insert(4, "end");
  list.Replace(0, "C");
  list.Remove(2);
  EXPECT_EQ(list.Entries(), (Entries{"C", "x", "b", "end"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

TEST(WorkingListTest, InsertIntoSortedListStandsWhereItIsPut) {
  WorkingList list = Filled(true, {"b", "a"});
  list.Insert(0, "z");
  EXPECT_EQ(list.Entries(), (Entries{"z", "a", "b"}));
  list.Replace(1, "zz");
  EXPECT_EQ(list.Entries(), (Entries{"z", "zz", "b"}));
}

// Insert accepts one position more than the others: with one entry, 1 would be valid for it, while
// At and Remove stop at 0.
TEST(WorkingListTest, PositionsOutsideTheListFail) {
  WorkingList list = Filled(false, {"a"});
  EXPECT_THROW(list.At(1), QuillError);
  EXPECT_THROW(list.Remove(1), QuillError);
  EXPECT_THROW(list.Insert(2, "x"), QuillError);
  EXPECT_EQ(list.Entries(), (Entries{"a"}));
}

TEST(WorkingListTest, RemoveIfVisitsFromTheLastAndKeepsOrder) {
  WorkingList list = Filled(false, {"a1", "b", "a2", "c", "a3"});
  Entries visited;
  list.RemoveIf([&](const std::string& e) {
    visited.push_back(e);
    return e[0] == 'a';
  });
  EXPECT_EQ(visited, (Entries{"a3", "c", "a2", "b", "a1"}));
  EXPECT_EQ(list.Entries(), (Entries{"b", "c"}));
}

// The visits run c, b, stop. The removals already decided must take effect before the exception
// leaves, so the list is neither restored in full nor left half moved.
TEST(WorkingListTest, RemoveIfStoppedByAnErrorKeepsWhatItHadNotVisited) {
  WorkingList list = Filled(false, {"a", "stop", "b", "c"});
  EXPECT_THROW(list.RemoveIf([](const std::string& e) {
    if (e == "stop") throw std::runtime_error("stop");
    return true;
  }),
               std::runtime_error);
  // "c" and "b" were visited and dropped; "stop" and "a" stay.
  EXPECT_EQ(list.Entries(), (Entries{"a", "stop"}));
}

}  // namespace
}  // namespace quill
