// The list and name instructions, run through ExecuteInstruction.
#include <array>
#include <optional>

#include "engine/instruction_table.h"
#include "interp_fixture.h"
#include "platform/errors.h"
#include "support/named_row.h"

namespace quill::testing {
namespace {

using Lists = std::array<Entries, 5>;

// Fill empties each list first, so whatever a list held before does not matter.
void Load(WorkingLists& lists, const Lists& content) {
  for (std::size_t i = 0; i < lists.size(); ++i) Fill(lists[i], content[i]);
}

// Takes a copy of all five lists, so one comparison covers the target and the four lists that
// should stay as they were.
Lists Read(const WorkingLists& lists) {
  Lists out;
  for (std::size_t i = 0; i < lists.size(); ++i) out[i] = lists[i].Entries();
  return out;
}

// Lists 1..5 before every row of the combining table.
const Lists kStart = {Entries{"a.txt", "b.txt"}, Entries{"B.TXT", "c.txt"}, Entries{},
                      Entries{"x", "y", "x"}, Entries{"x"}};

// Describes an expected state by its one difference from kStart; list is the number from 1 to 5.
Lists With(int list, Entries entries) {
  Lists l = kStart;
  l[static_cast<std::size_t>(list - 1)] = std::move(entries);
  return l;
}

struct CombineCase : quilltest::NamedRow {
  std::uint8_t opcode;
  const char* arguments;
  Lists expected;  // kStart when nothing may change
  std::optional<ErrorKind> error = std::nullopt;
};

class Combine : public InterpreterFixture, public ::testing::WithParamInterface<CombineCase> {};

// The result list is checked as well: combining lists must never mark anything for deletion.
TEST_P(Combine, ChangesOnlyTheTargetList) {
  const auto& c = GetParam();
  Load(lists, kStart);
  RunExpecting(c.opcode, c.arguments, c.error);
  EXPECT_EQ(Read(lists), c.expected);
  EXPECT_EQ(result.Count(), 0u);
}

// AndList and XorList compare with case, so b.txt and B.TXT differ; RemoveList and SelectList
// ignore it. AndList adds an entry once per matching pair: x, y, x against x gives two x, and so
// does x against x, y, x. Selecting by an empty list keeps everything, while selecting with
// nothing in common empties the target. A list combined with itself stays unchanged, even for
// RemoveList. A wrong field count, list 6 or text for a number is ignored, but list 0 and an
// eleventh field raise OutOfRange.
INSTANTIATE_TEST_SUITE_P(
    Cases, Combine,
    ::testing::Values(
        CombineCase{"ClearEmpties", kListClear, "1", With(1, {})},
        CombineCase{"ClearTwoFields", kListClear, "1, 2", kStart},
        CombineCase{"ClearListZero", kListClear, "0", kStart, ErrorKind::OutOfRange},
        CombineCase{"CopyAppendsBehind", kListCopy, "2, 1", With(2, {"B.TXT", "c.txt", "a.txt", "b.txt"})},
        CombineCase{"CopyIntoItself", kListCopy, "1, 1", kStart},
        CombineCase{"CopyListSix", kListCopy, "1, 6", kStart},
        CombineCase{"CopyFromListZero", kListCopy, "1, 0", kStart, ErrorKind::OutOfRange},
        CombineCase{"AndCountsCase", kAndList, "3, 1, 2", kStart},
        CombineCase{"AndKeepsMultiplicity", kAndList, "3, 4, 5", With(3, {"x", "x"})},
        CombineCase{"AndRepeatsPerMatchInB", kAndList, "3, 5, 4", With(3, {"x", "x"})},
        CombineCase{"AndIntoOperand", kAndList, "1, 1, 2", kStart},
        CombineCase{"AndTwoFields", kAndList, "3, 1", kStart},
        CombineCase{"XorBothSidesInOrder", kXorList, "3, 1, 2", With(3, {"a.txt", "b.txt", "B.TXT", "c.txt"})},
        CombineCase{"XorDropsShared", kXorList, "3, 4, 5", With(3, {"y"})},
        CombineCase{"XorKeepsRepeats", kXorList, "3, 4, 1", With(3, {"x", "y", "x", "a.txt", "b.txt"})},
        CombineCase{"XorSameLists", kXorList, "3, 4, 4", kStart},
        CombineCase{"RemoveIgnoresCase", kRemoveList, "1, 2", With(1, {"a.txt"})},
        CombineCase{"RemoveEveryCopy", kRemoveList, "4, 5", With(4, {"y"})},
        CombineCase{"RemoveByEmpty", kRemoveList, "1, 3", kStart},
        CombineCase{"RemoveFromItself", kRemoveList, "4, 4", kStart},
        CombineCase{"RemoveThreeFields", kRemoveList, "1, 2, 3", kStart},
        CombineCase{"SelectOneEntry", kSelectList, "4, 5", With(4, {"x", "x"})},
        CombineCase{"SelectAnyOfSeveral", kSelectList, "1, 2", With(1, {"b.txt"})},
        CombineCase{"SelectByEmptyKeepsAll", kSelectList, "1, 3", kStart},
        CombineCase{"SelectNothingShared", kSelectList, "4, 1", With(4, {})},
        CombineCase{"SelectItself", kSelectList, "2, 2", kStart},
        CombineCase{"SelectListText", kSelectList, "1, two", kStart},
        CombineCase{"TooManyFields", kListClear, "1,2,3,4,5,6,7,8,9,10,11", kStart, ErrorKind::OutOfRange}),
    quilltest::RowName());

struct EditCase : quilltest::NamedRow {
  std::uint8_t opcode;
  const char* arguments;
  Entries start;
  // What list 1 holds afterwards, also when an error is expected: entries edited before the
  // failure stay edited.
  Entries expected;
  std::optional<ErrorKind> error = std::nullopt;
};

class Edit : public InterpreterFixture, public ::testing::WithParamInterface<EditCase> {};

// List 2 is a witness: an edit that names list 1 must not reach it.
TEST_P(Edit, RewritesEveryEntryInPlace) {
  const auto& c = GetParam();
  Fill(List(1), c.start);
  Fill(List(2), {"untouched"});
  RunExpecting(c.opcode, c.arguments, c.error);
  EXPECT_EQ(EntriesOf(List(1)), c.expected);
  EXPECT_EQ(EntriesOf(List(2)), (Entries{"untouched"}));
}

// One name for each position of the dot: single, several, leading, none and trailing. The last dot
// decides, so a.tar.gz splits into a.tar and gz. Entries left empty are dropped: .profile has
// nothing before its dot and name. has nothing after it. README has no dot, so KillExeName keeps
// it whole and KillMainName drops it.
const Entries kDotted = {"readme.txt", "a.tar.gz", ".profile", "README", "name."};
// Together with k100 this brackets a cut of 99 characters: 99 leave nothing and the entry is
// dropped, 100 leave a single n.
const std::string k99(99, 'n');
const std::string k100(100, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, Edit,
    ::testing::Values(
        EditCase{"KillMainName", kKillMainName, "1", kDotted, {"txt", "gz", "profile"}},
        EditCase{"KillExeName", kKillExeName, "1", kDotted, {"readme", "a.tar", "README", "name"}},
        EditCase{"KillExeNameTwoFields", kKillExeName, "1, 2", kDotted, kDotted},
        EditCase{"KillMainNameListText", kKillMainName, "one", kDotted, kDotted},
        EditCase{"AddMainNameNumber", kAddMainName, "1, 7", {"txt"}, {"txt"}},
        EditCase{"AddExeNameNoQuotes", kAddExeName, "1, bak", {"readme"}, {"readme"}, ErrorKind::InvalidArgument},
        EditCase{"AddRightOneField", kAddRight, "1", {"a"}, {"a"}},
        EditCase{"KillRightText", kKillRight, "1, x", {"abc"}, {"abc"}},
        EditCase{"AddMainName", kAddMainName, "1, \"readme\"", {"txt"}, {"readme.txt"}},
        EditCase{"AddExeName", kAddExeName, "1, \"bak\"", {"readme"}, {"readme.bak"}},
        EditCase{"AddLeft", kAddLeft, "1, \"sub/\"", {"a.tmp", "b"}, {"sub/a.tmp", "sub/b"}},
        EditCase{"AddRightKeepsEmpty", kAddRight, "1, \"\"", {"a", ""}, {"a", ""}},
        EditCase{"AddRight", kAddRight, "1, \".old\"", {"a", ""}, {"a.old", ".old"}},
        EditCase{"AddLeftNoQuotes", kAddLeft, "1, sub", {"a"}, {"a"}, ErrorKind::InvalidArgument},
        EditCase{"AddLeftNumber", kAddLeft, "1, 5", {"a"}, {"a"}},
        EditCase{"KillLeftZero", kKillLeft, "1, 0", {"abc"}, {"abc"}},
        EditCase{"KillLeftDropsEmptied", kKillLeft, "1, 2", {"abc", "ab", "a"}, {"c"}},
        EditCase{"KillLeft99", kKillLeft, "1, 99", {k99, k100, "x"}, {"n"}},
        EditCase{"KillLeftQuotedNumber", kKillLeft, "1, \"3\"", {"abc"}, {"abc"}},
        EditCase{"KillLeftNegative", kKillLeft, "1, -1", {"abc", "d"}, {"abc", "d"}, ErrorKind::InvalidArgument},
        EditCase{"KillLeftNegativeEmptyList", kKillLeft, "1, -1", {}, {}},
        EditCase{"KillLeftCountsCharacters", kKillLeft, "1, 2", {"日本語.txt"}, {"語.txt"}},
        EditCase{"KillRight", kKillRight, "1, 4", {"readme.txt"}, {"readme"}},
        EditCase{"KillRightCountsCharacters", kKillRight, "1, 7", {"日本語.txt", "日本語の.txt"}, {"日"}},
        EditCase{"KillRightPastTheCharacters", kKillRight, "1, 8", {"日本語.txt"}, {"日本語.txt"},
                 ErrorKind::InvalidArgument},
        EditCase{"KillRightWholeEntry", kKillRight, "1, 3", {"abc", "x.y.z"}, {"x."}},
        EditCase{"KillRightNegative", kKillRight, "1, -2", {"abc"}, {"abc"}},
        // The walk runs from the last entry: data.bin, abcd and x.bin are done before abc fails.
        EditCase{"KillRightTooLong", kKillRight, "1, 4", {"readme.txt", "abc", "x.bin", "abcd", "data.bin"},
                 {"readme.txt", "abc", "x", "data"}, ErrorKind::InvalidArgument},
        EditCase{"EditListZero", kAddLeft, "0, \"x\"", {"a"}, {"a"}, ErrorKind::OutOfRange}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
