// GetFile, the name, date and size filters and Delete, run through
// ExecuteInstruction against a real folder with a manual clock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>

#include "engine/instruction_table.h"
#include "interp_fixture.h"
#include "platform/errors.h"
#include "support/fault_injection.h"
#include "support/named_row.h"

namespace quill::testing {
namespace {

// Either the entries working list 1 holds afterwards, or the error raised.
struct FilterCase : quilltest::NamedRow {
  std::uint8_t opcode;
  const char* arguments;
  Entries expected;
  std::optional<ErrorKind> error = std::nullopt;
};

// Now is 2026-06-15 12:00. Ages: old 45 days, week 7, today 0, future -5.
// Sizes: old 2000, week 10, today 0, future 5.
const Entries kAll = {"old.log", "week.log", "today.log", "future.log", "gone.log", "sub", "*.log"};

class FileFilter : public InterpreterFixture, public ::testing::WithParamInterface<FilterCase> {
 protected:
  void SetUp() override {
    File("old.log", LocalTime(2026, 5, 1), std::string(2000, 'o'));
    File("week.log", LocalTime(2026, 6, 8, 12, 0), std::string(10, 'w'));
    File("today.log", LocalTime(2026, 6, 15, 8, 0), "");
    File("future.log", LocalTime(2026, 6, 20), "fffff");
    MakeDirs(folder / "sub");
    Fill(List(1), kAll);
  }
};

TEST_P(FileFilter, KeepsOrDropsByNameAgeOrSize) {
  const auto& c = GetParam();
  RunExpecting(c.opcode, c.arguments, c.error);
  EXPECT_EQ(EntriesOf(List(1)), c.expected);
  EXPECT_EQ(result.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, FileFilter,
    ::testing::Values(
        FilterCase{"SelectAtLeast30", kSelectDate, "1, 30", {"old.log"}},
        FilterCase{"SelectBetween1And30", kSelectDate, "1, 1, 30", {"week.log"}},
        FilterCase{"SelectAtMost7", kSelectDate, "1, , 7", {"week.log", "today.log", "future.log"}},
        FilterCase{"SelectNotInFuture", kSelectDate, "1, 0", {"old.log", "week.log", "today.log"}},
        FilterCase{"RemoveAtLeast7", kRemoveDate, "1, 7", {"today.log", "future.log"}},
        FilterCase{"RemoveAtMost0", kRemoveDate, "1, , 0", {"old.log", "week.log"}},
        FilterCase{"RemoveBothPasses", kRemoveDate, "1, 1, 10", {}},
        FilterCase{"RoundedBound", kSelectDate, "1, 29.5", {"old.log"}},
        FilterCase{"TextLowerBound", kSelectDate, "1, \"x\"", kAll},
        FilterCase{"TextUpperBound", kSelectDate, "1, , \"x\"", kAll},
        FilterCase{"NumberThenText", kSelectDate, "1, 5, x", kAll},
        FilterCase{"BothEmpty", kSelectDate, "1, ,", kAll},
        FilterCase{"OneField", kRemoveDate, "1", kAll},
        FilterCase{"FourFields", kRemoveDate, "1, 1, 2, 3", kAll},
        FilterCase{"ListSix", kRemoveDate, "6, 1", kAll},
        FilterCase{"ListZero", kSelectDate, "0, 1", kAll, ErrorKind::OutOfRange},
        FilterCase{"BoundOverflow", kSelectDate, "1, 4294967296", kAll, ErrorKind::Overflow}),
    quilltest::RowName());

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileFilter,
    ::testing::Values(
        FilterCase{"SelectAtLeast1024", kSelectSize, "1, 1024", {"old.log"}},
        FilterCase{"SelectEmpty", kSelectSize, "1, , 0", {"today.log"}},
        FilterCase{"SelectCrossedBounds", kSelectSize, "1, 10, 5", {}},
        FilterCase{"SelectBetween5And10", kSelectSize, "1, 5, 10", {"week.log", "future.log"}},
        FilterCase{"RemoveEverything", kRemoveSize, "1, 0", {}},
        FilterCase{"RemoveAtLeast6", kRemoveSize, "1, 6,", {"today.log", "future.log"}},
        FilterCase{"TextBound", kSelectSize, "1, \"1024\"", kAll},
        FilterCase{"ListZero", kRemoveSize, "0, 1", kAll, ErrorKind::OutOfRange}),
    quilltest::RowName());

// Every file is new to the store here, so each one's first-seen age is 0.
INSTANTIATE_TEST_SUITE_P(
    FirstSeen, FileFilter,
    ::testing::Values(
        FilterCase{"NewFilesAreAgeZero", kSelectDateI, "1, 0, 0", {"old.log", "week.log", "today.log", "future.log"}},
        FilterCase{"NewFilesAreNotOld", kSelectDateI, "1, 1", {}},
        FilterCase{"RemoveAtMost0", kRemoveDateI, "1, , 0", {}},
        FilterCase{"TextBound", kSelectDateI, "1, x", kAll},
        FilterCase{"ListZero", kRemoveDateI, "0, 1", kAll, ErrorKind::OutOfRange}),
    quilltest::RowName());

INSTANTIATE_TEST_SUITE_P(
    Names, FileFilter,
    ::testing::Values(
        FilterCase{"SelectPrefix", kSelectFile, "1, \"f*\"", {"future.log"}},
        FilterCase{"SelectCaseIgnored", kSelectFile, "1, \"W??K.LOG\"", {"week.log"}},
        FilterCase{"RemoveBracketList", kRemoveFile, "1, \"[!t]*.log\"", {"today.log", "sub"}},
        FilterCase{"SelectQuotedPartOnly", kSelectFile, "1, x\"sub\"y", {"sub"}},
        FilterCase{"NoQuotes", kSelectFile, "1, *.log", kAll, ErrorKind::InvalidArgument},
        FilterCase{"OneQuote", kRemoveFile, "1, \"*.log", kAll, ErrorKind::InvalidArgument},
        FilterCase{"NumberPattern", kSelectFile, "1, 5", kAll},
        FilterCase{"ThreeFields", kSelectFile, "1, \"*\", 2", kAll},
        FilterCase{"ListZero", kRemoveFile, "0, \"*\"", kAll, ErrorKind::OutOfRange}),
    quilltest::RowName());

TEST_F(InterpreterFixture, AgeCountsMidnightsNotHours) {
  File("late.tmp", LocalTime(2026, 6, 15, 23, 59));
  File("early.tmp", LocalTime(2026, 6, 16, 0, 0));
  clock.Set(LocalTime(2026, 6, 16, 0, 1));
  Fill(List(1), {"late.tmp", "early.tmp"});
  Run(kSelectDate, "1, 1");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"late.tmp"}));
}

// A filter that crosses midnight while it works ages every file against one
// present moment, read when it starts: files first seen during it are 0 days
// old, files modified yesterday 1 day, whichever side of midnight they are
// looked at on.
struct MidnightCase : quilltest::NamedRow {
  std::uint8_t opcode;
  const char* arguments;
  bool modifiedYesterday;  // else: new files, first seen by the filter
};

class AcrossMidnight : public InterpreterFixture, public ::testing::WithParamInterface<MidnightCase> {};

TEST_P(AcrossMidnight, OneFilterHasOneNow) {
  // A clock a second later at each reading, from ten seconds before midnight.
  class Ticking : public Clock {
   public:
    std::time_t Now() override { return now++; }
    std::uint32_t TickCount() override { return 0; }
    std::time_t now = LocalTime(2026, 6, 15, 23, 59, 50);
  } ticking;
  SetClock(&ticking);
  Entries names;
  for (int i = 0; i < 30; ++i) {
    names.push_back("f" + std::to_string(10 + i));
    File(names.back(), GetParam().modifiedYesterday ? LocalTime(2026, 6, 14) : LocalTime(2026, 1, 1));
  }
  Fill(List(1), names);
  Run(GetParam().opcode, GetParam().arguments);
  SetClock(&clock);
  EXPECT_EQ(EntriesOf(List(1)), names);
}

INSTANTIATE_TEST_SUITE_P(Filters, AcrossMidnight,
                         ::testing::Values(MidnightCase{{"SelectDateIKeepsNewFilesAtZero"}, kSelectDateI, "1, 0, 0", false},
                                           MidnightCase{{"RemoveDateIFindsNoneBelowZero"}, kRemoveDateI, "1, , -1", false},
                                           MidnightCase{{"SelectDateAgesYesterdayAsOne"}, kSelectDate, "1, 1, 1", true}),
                         quilltest::RowName());

TEST_F(InterpreterFixture, SizesBeyond32BitsCompareCorrectly) {
  const std::string big = Full("big.bin");
  WriteFile(big, "");
  ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);  // sparse: takes no space
  Fill(List(1), {"big.bin"});
  Run(kSelectSize, "1, 2147483647");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"big.bin"}));
  Run(kRemoveSize, "1, , 2147483647");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"big.bin"}));
}

TEST_F(InterpreterFixture, AnEntryHoldingANulByteNamesNoFile) {
  File("a.log", LocalTime(2026, 6, 1));
  Fill(List(1), {"a.log", std::string("a.log\0x", 7)});
  Run(kSelectSize, "1, 0");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"a.log"}));
}

TEST_F(InterpreterFixture, SymbolicLinkIsMeasuredItself) {
  File("target.bin", LocalTime(2026, 1, 1), std::string(5000, 't'));
  ASSERT_EQ(symlink((folder / "target.bin").c_str(), Full("link").c_str()), 0);
  Fill(List(1), {"link"});
  Run(kSelectSize, "1, 1000");  // the link's own few bytes
  EXPECT_TRUE(EntriesOf(List(1)).empty());
}

TEST_F(InterpreterFixture, GetFileListsMatchingFilesOnlyHiddenIncluded) {
  File("a.tmp", LocalTime(2026, 1, 1));
  File("b.TMP", LocalTime(2026, 1, 1));
  File(".c.tmp", LocalTime(2026, 1, 1));
  File("d.txt", LocalTime(2026, 1, 1));
  MakeDirs(folder / "e.tmp");
  Fill(List(2), {"kept"});
  Run(kGetFile, "2, \"*.tmp\"");
  EXPECT_EQ(EntriesOf(List(2)), (Entries{"kept", ".c.tmp", "a.tmp", "b.TMP"}));
  Run(kGetFile, "3, \"d.txt\"");
  Run(kGetFile, "3, \"missing.txt\"");
  EXPECT_EQ(EntriesOf(List(3)), (Entries{"d.txt"}));
}

TEST_F(InterpreterFixture, GetFileIntoASubfolderKeepsTheFolderPartSoDeleteNamesThoseFiles) {
  File("a.tmp", LocalTime(2026, 1, 1));
  File("sub/a.tmp", LocalTime(2026, 1, 1));
  File("sub/b.tmp", LocalTime(2026, 1, 1));
  Run(kGetFile, "1, \"sub/*.tmp\"");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"sub/a.tmp", "sub/b.tmp"}));
  Run(kSelectSize, "1, 0");  // the entries name real files
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"sub/a.tmp", "sub/b.tmp"}));
}

struct FormCase : quilltest::NamedRow {
  const char* arguments;
  std::optional<ErrorKind> error;
};

class GetFileForm : public InterpreterFixture, public ::testing::WithParamInterface<FormCase> {};

TEST_P(GetFileForm, ForeignFormsChangeNothing) {
  File("a.tmp", LocalTime(2026, 1, 1));
  const auto& c = GetParam();
  RunExpecting(kGetFile, c.arguments, c.error);
  for (auto& list : lists) EXPECT_EQ(list.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetFileForm,
    ::testing::Values(FormCase{"NoQuotes", "1, *.tmp", ErrorKind::InvalidArgument},
                      FormCase{"EmptyPattern", "1,", ErrorKind::InvalidArgument},
                      FormCase{"ThreeFields", "1, \"*.tmp\", 2", std::nullopt},
                      FormCase{"ListSix", "6, \"*.tmp\"", std::nullopt},
                      FormCase{"ListText", "one, \"*.tmp\"", std::nullopt},
                      FormCase{"ListZero", "0, \"*.tmp\"", ErrorKind::OutOfRange},
                      FormCase{"ListNegative", "-3, \"*.tmp\"", ErrorKind::OutOfRange}),
    quilltest::RowName());

TEST_F(InterpreterFixture, DeleteAppendsFullPathsAndKeepsTheList) {
  Fill(List(2), {"a.tmp", "sub/b.tmp", "missing"});
  Run(kDelete, "2");
  Run(kDelete, "3");  // empty: nothing
  Run(kDelete, "2, 3");  // two fields: nothing
  Run(kDelete, "2");
  const std::string f = folder.path() + "/";
  EXPECT_EQ(EntriesOf(result), (Entries{f + "a.tmp", f + "sub/b.tmp", f + "missing", f + "a.tmp",
                                        f + "sub/b.tmp", f + "missing"}));
  EXPECT_EQ(EntriesOf(List(2)), (Entries{"a.tmp", "sub/b.tmp", "missing"}));
  EXPECT_THROW(Run(kDelete, "0"), QuillError);
}

TEST_F(InterpreterFixture, DeleteInAFolderEndingInSlashAddsNoSecondSlash) {
  Fill(List(1), {"a"});
  ExecuteInstruction(kDelete, "1", lists, result, folder.path() + "/", env);
  EXPECT_EQ(EntriesOf(result), (Entries{folder.path() + "/a"}));
}

TEST_F(InterpreterFixture, FirstSeenAgeStartsAtZeroAndGrowsWhileUnchanged) {
  File("a.tmp", LocalTime(2026, 1, 1));
  File("b.tmp", LocalTime(2026, 1, 1));
  Fill(List(1), {"a.tmp", "b.tmp", "gone.tmp"});
  Run(kSelectDateI, "1, 3");
  EXPECT_TRUE(EntriesOf(List(1)).empty());  // never seen before: age 0

  clock.AdvanceSeconds(3 * 86400);
  WriteFile(Full("b.tmp"), "changed size");
  SetModified(Full("b.tmp"), LocalTime(2026, 1, 1));
  Fill(List(1), {"a.tmp", "b.tmp"});
  Run(kSelectDateI, "1, 3");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"a.tmp"}));  // b.tmp starts a new age

  Fill(List(1), {"a.tmp", "b.tmp"});
  Run(kRemoveDateI, "1, 3");
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"b.tmp"}));
}

// Both walks of a first-seen filter form one pass over SaveDate.lst: one
// lock, each file's facts read once per walk, new records written together,
// and an unchanged store read no more once it is indexed.
TEST_F(InterpreterFixture, FirstSeenFilterStatsEachFileOncePerWalkUnderOneLock) {
  constexpr int kFiles = 30;
  Entries names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("f" + std::to_string(i));
    File(names.back(), LocalTime(2026, 1, 1));
  }
  FaultInjectingFileSystem counting;
  const std::set<FsCall> stats{FsCall::Lstat, FsCall::Fstat, FsCall::FstatAt, FsCall::Statx};
  // SelectDate's two walks: one stat per file and walk, and those of the walk itself.
  Fill(List(1), names);
  {
    ScopedFileSystem use(counting);
    Run(kSelectDate, "1, 0, 5");
  }
  const int walkStats = counting.CountOf(stats);
  ASSERT_GE(walkStats, 2 * kFiles);
  struct Pass {
    const char* name;
    int flocks, stats, preads, pwrites;
  } passes[] = {
      // Beside SelectDate's stats: the first file is looked at again once the
      // store is locked, and the store's own fstats (is it a regular file, is it
      // the user's own to lock, does the index still hold, and after writing,
      // what it holds now).
      {"store created", 1, walkStats + 1 + 4, 0, 1},
      {"store read", 1, walkStats + 1 + 3, 0, 0},
  };
  for (const Pass& p : passes) {
    Fill(List(1), names);
    counting.Reset();
    {
      ScopedFileSystem use(counting);
      Run(kSelectDateI, "1, 0, 5");
    }
    EXPECT_EQ(List(1).Count(), static_cast<std::size_t>(kFiles)) << p.name;
    EXPECT_EQ(counting.Count(FsCall::Flock), p.flocks) << p.name;
    EXPECT_EQ(counting.CountOf(stats), p.stats) << p.name;
    EXPECT_EQ(counting.Count(FsCall::PRead), p.preads) << p.name;
    EXPECT_EQ(counting.Count(FsCall::PWrite), p.pwrites) << p.name;
  }
}

}  // namespace
}  // namespace quill::testing
