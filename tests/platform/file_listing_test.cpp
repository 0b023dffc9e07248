/*
 * Checks folder listing, wildcard matching, name order and file facts, for the most part against
 * real entries in a temporary folder. The code under test makes its file system calls through a
 * replaceable FileSystem, and ScopedFileSystem puts in one that hides entry types, counts calls or
 * fails a chosen call. The listing table runs twice, with entry types and without, so both ways of
 * telling a folder from a file must give the same names. Expected lists are compared in order, so
 * each listing row checks the sorting too.
 */
#include "platform/file_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/name_order.h"
#include "platform/ole_date.h"
#include "platform/text_chars.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::FaultInjectingFileSystem;
using testing::ScopedFileSystem;
using testing::TempDir;
using Names = std::vector<std::string>;

// A file system whose directory reads report no entry types, as some file
// systems do, so the listing has to find out for itself what a folder is.
class NoEntryTypes : public FileSystem {
 public:
  // Overwrites the type in the entry the real read returned. A null, meaning the end or an error,
  // is passed on untouched, so the caller's loop ends as usual.
  struct dirent* ReadDir(DIR* dir) override {
    struct dirent* entry = FileSystem::ReadDir(dir);
    if (entry) entry->d_type = DT_UNKNOWN;
    return entry;
  }
};

// a.tmp, B.TMP, Zeta.txt, noext, .hidden.tmp, folders sub and .hdir, and
// link.tmp, a link to the folder sub.
class ListingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two names with a slash also bring the folders sub and .hdir into being. inner.tmp would
    // turn up under "*.tmp" if a listing went down into subfolders.
    for (const char* name : {"a.tmp", "B.TMP", "Zeta.txt", "noext", ".hidden.tmp", "sub/inner.tmp", ".hdir/x"})
      testing::WriteFile(dir / name, "data");
    // The name matches "*.tmp" but the target is a folder, so a listing that followed links would
    // lose it from the rows that ask for files only.
    ASSERT_EQ(symlink((dir / "sub").c_str(), (dir / "link.tmp").c_str()), 0);
  }
  // Joined by hand so that an empty pattern leaves a path ending in "/", which the row
  // TrailingSlashListsTheContents relies on.
  std::string Target(const std::string& pattern) const { return dir.path() + "/" + pattern; }

  TempDir dir;
};

struct ListCase : quilltest::NamedRow {
  const char* pattern;  // appended to the folder and "/"
  ListingFilter filter;
  Names expected;
};

class ListMatchingTable : public ListingFixture, public ::testing::WithParamInterface<ListCase> {};

// The defaults give plain files and links, without hidden names or folders. In the rows below
// kWithHidden adds .hidden.tmp, and kEverything also adds the folders, "." and "..".
constexpr ListingFilter kFiles{};
constexpr ListingFilter kWithHidden{true, true, false};
constexpr ListingFilter kEverything{true, true, true};

TEST_P(ListMatchingTable, ListsTheMatchingNamesSorted) {
  EXPECT_EQ(ListMatching(Target(GetParam().pattern), GetParam().filter), GetParam().expected);
}

// noTypes is declared before use and so outlives it: the replacement must end before the object it
// refers to is gone.
TEST_P(ListMatchingTable, GivesTheSameWhenEntryTypesAreUnknown) {
  NoEntryTypes noTypes;
  ScopedFileSystem use(noTypes);
  EXPECT_EQ(ListMatching(Target(GetParam().pattern), GetParam().filter), GetParam().expected);
}

// Names sort without regard to ASCII case: B.TMP stands between a.tmp and link.tmp, where plain
// byte order would put it first. "." and ".." are matched like other names, so "*" brings them and
// "s*" does not. An empty pattern lists the same as "*". A name without wildcards returns the
// entry as it is stored, so asking for A.TMP yields a.tmp, and it still has to pass the filter. A
// missing folder, or a file in a folder's place, gives an empty list and no error.
INSTANTIATE_TEST_SUITE_P(
    Specs, ListMatchingTable,
    ::testing::Values(
        ListCase{"ExtensionIgnoresCaseAndListsLinksAsFiles", "*.tmp", kFiles, {"a.tmp", "B.TMP", "link.tmp"}},
        ListCase{"UpperCasePattern", "*.TMP", kFiles, {"a.tmp", "B.TMP", "link.tmp"}},
        ListCase{"HiddenFilesWhenAsked", "*.tmp", kWithHidden, {".hidden.tmp", "a.tmp", "B.TMP", "link.tmp"}},
        ListCase{"StarDotStarMatchesNamesWithoutDot", "*.*", kFiles,
                 {"a.tmp", "B.TMP", "link.tmp", "noext", "Zeta.txt"}},
        ListCase{"DirectoriesWithDotsFirst", "*", kEverything,
                 {".", "..", ".hdir", ".hidden.tmp", "a.tmp", "B.TMP", "link.tmp", "noext", "sub", "Zeta.txt"}},
        ListCase{"TrailingSlashListsTheContents", "", kEverything,
                 {".", "..", ".hdir", ".hidden.tmp", "a.tmp", "B.TMP", "link.tmp", "noext", "sub", "Zeta.txt"}},
        ListCase{"DotsOnlyWhenTheyMatch", "s*", kEverything, {"sub"}},
        ListCase{"QuestionMarkIsOneCharacter", "?.tmp", kFiles, {"a.tmp", "B.TMP"}},
        ListCase{"TrailingDotStarMatchesTheBareName", "noext.*", kFiles, {"noext"}},
        ListCase{"NothingMatches", "*.bak", kEverything, {}},
        ListCase{"ExactNameFound", "a.tmp", kFiles, {"a.tmp"}},
        ListCase{"ExactNameInAnotherCaseFindsTheEntry", "A.TMP", kFiles, {"a.tmp"}},
        ListCase{"ExactNameOfALinkToAFolderIsAFile", "link.tmp", kFiles, {"link.tmp"}},
        ListCase{"ExactFolderNeedsDirectories", "sub", kFiles, {}},
        ListCase{"ExactFolderWithDirectories", "sub", kEverything, {"sub"}},
        ListCase{"ExactHiddenNeedsHidden", ".hidden.tmp", kFiles, {}},
        ListCase{"ExactHiddenFolderWithEverything", ".hdir", kEverything, {".hdir"}},
        ListCase{"ExactMissing", "missing.tmp", kEverything, {}},
        ListCase{"MissingFolder", "nowhere/*.tmp", kEverything, {}},
        ListCase{"FileUsedAsFolder", "a.tmp/*", kEverything, {}}),
    quilltest::RowName());

// The directory read already says what each entry is, so no entry needs a stat. This holds only
// where the temporary folder's file system reports entry types.
TEST_F(ListingFixture, ReadsTheFolderOnceWithoutStatingEntries) {
  FaultInjectingFileSystem counting;
  ScopedFileSystem use(counting);
  ListMatching(Target("*.*"), kFiles);
  EXPECT_EQ(counting.Count(FsCall::Open), 1);
  EXPECT_EQ(counting.Count(FsCall::CloseDir), 1);
  EXPECT_EQ(counting.CountOf({FsCall::Lstat, FsCall::FstatAt, FsCall::Fstat}), 0);
}

TEST_F(ListingFixture, AnUnreadableFolderYieldsNothing) {
  FaultInjectingFileSystem faulty;
  // Sticky, because both calls below open the folder and each has to meet the error.
  faulty.FailNth(FsCall::Open, 1, EACCES, /*sticky=*/true);
  ScopedFileSystem use(faulty);
  EXPECT_EQ(ListMatching(Target("*"), kEverything), Names{});
  EXPECT_TRUE(SearchDirectory(dir.path()).empty());
}

TEST_F(ListingFixture, AReadFailureMidwayIsRaisedNotHidden) {
  FaultInjectingFileSystem faulty;
  // The folder has ten entries with "." and "..", so the third read fails when two are already in
  // hand and a partial list could be returned by mistake.
  faulty.FailNth(FsCall::ReadDir, 3, EIO);
  ScopedFileSystem use(faulty);
  try {
    ListMatching(Target("*"), kEverything);
    FAIL() << "a listing that lost entries was reported as complete";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Platform);
    EXPECT_EQ(e.errnum(), EIO);
  }
  // Raising the error must still close the directory: no close would leak its descriptor.
  EXPECT_EQ(faulty.Count(FsCall::CloseDir), 1);
}

// Elsewhere "." sorts to the front under kEverything, so the first name is enough to show that it
// was left out.
TEST(Listing, TheRootHasNoDotEntries) {
  const Names names = ListMatching("/*", kEverything);
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names.front(), ".");
  const auto entries = SearchDirectory("/");
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.front().name, ".");
}

TEST_F(ListingFixture, SearchDirectoryListsEverythingWithFolderFlags) {
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& e : SearchDirectory(dir.path() + "/")) {
    got.emplace_back(e.name, e.isDirectory);
    // ".." is checked too, though it lies outside the temporary folder.
    EXPECT_FALSE(e.isOtherFileSystem) << e.name;
  }
  const std::vector<std::pair<std::string, bool>> expected = {
      {".", true},         {"..", true},    {".hdir", true}, {".hidden.tmp", false}, {"a.tmp", false},
      {"B.TMP", false},    {"link.tmp", false}, {"noext", false}, {"sub", true}, {"Zeta.txt", false}};
  EXPECT_EQ(got, expected);

  // The second pass has no trailing slash and no entry types, and must still give the same names
  // and folder flags.
  NoEntryTypes noTypes;
  ScopedFileSystem use(noTypes);
  got.clear();
  for (const auto& e : SearchDirectory(dir.path())) got.emplace_back(e.name, e.isDirectory);
  EXPECT_EQ(got, expected);
}

TEST(Listing, SearchDirectoryMarksMountPoints) {
  struct stat root, proc;
  // Without a separately mounted /proc there is no mount point to look for, so the test is
  // skipped, not failed.
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev)
    GTEST_SKIP() << "/proc is not a separate file system here";
  // Keeps the test from passing when the loop never comes across proc.
  bool seen = false;
  for (const auto& e : SearchDirectory("/")) {
    if (e.name != "proc") continue;
    seen = true;
    EXPECT_TRUE(e.isDirectory);
    EXPECT_TRUE(e.isOtherFileSystem);
  }
  EXPECT_TRUE(seen);
}

struct MatchCase : quilltest::NamedRow {
  const char* text;
  const char* pattern;
  bool matches;
};

class WildcardTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardTable, Matches) {
  EXPECT_EQ(WildcardNameMatch(GetParam().text, GetParam().pattern), GetParam().matches);
}

// A trailing ".*" also matches nothing, so "a.*" takes "a", but it does not take "ab", where other
// text follows. "?" takes a whole UTF-8 character, here three bytes. For "*abd" on "abcabd" the
// star first takes nothing, the match breaks at "c" against "d", and the star is widened until it
// covers "abc". Only ASCII letters are folded: names whose second bytes are 0x89 and 0xA9 stay
// different.
INSTANTIATE_TEST_SUITE_P(
    Names, WildcardTable,
    ::testing::Values(MatchCase{"Extension", "a.tmp", "*.tmp", true},
                      MatchCase{"AsciiCaseIgnored", "A.TMP", "*.tmp", true},
                      MatchCase{"OtherBytesKeepTheirCase", "\xC3\x89.txt", "\xC3\xA9.txt", false},
                      MatchCase{"LongerExtension", "a.tmpx", "*.tmp", false},
                      MatchCase{"StarDotStarWithoutDot", "noext", "*.*", true},
                      MatchCase{"StarDotStarEmptyName", "", "*.*", true},
                      MatchCase{"TrailingDotStarBareName", "a", "a.*", true},
                      MatchCase{"TrailingDotStarOtherName", "ab", "a.*", false},
                      MatchCase{"TrailingDotStarNeedsNoDotInName", "a.b.c", "a.b.*", true},
                      MatchCase{"LastDotCounts", "a.b.c", "*.c", true},
                      MatchCase{"StarMatchesEmpty", "", "*", true},
                      MatchCase{"QuestionNeedsACharacter", "ac", "a?c", false},
                      MatchCase{"QuestionOneCharacter", "abc", "a?c", true},
                      MatchCase{"QuestionIsOneMultiByteCharacter", "\xE3\x81\x82.txt", "?.txt", true},
                      MatchCase{"StarBacktracks", "abcabd", "*abd", true},
                      MatchCase{"StarBacktracksOverMultiByte", "\xE3\x81\x82x.t", "*?.t", true},
                      MatchCase{"TwoStars", "report-2026-final.doc", "*2026*.doc", true},
                      MatchCase{"NoWildcardsExact", "Readme", "readme", true}),
    quilltest::RowName());

// Names equal but for case fall back to their bytes, "A" (0x41) before "a" (0x61), so two such
// files in one folder have a fixed order. "_" (0x5F) lies between "Z" and "a": folding to upper
// case puts it after the letters, folding to lower case would put it before them.
TEST(NameOrder, IgnoresAsciiCaseAndStaysStrict) {
  struct Row {
    const char* name;
    const char* a;
    const char* b;
    bool less;
  } rows[] = {
      {"CaseIgnored", "apple", "Banana", true},
      {"CaseIgnoredReverse", "Banana", "apple", false},
      {"PrefixFirst", "a", "A.txt", true},
      {"DotBeforeLetters", ".hidden", "a", true},
      {"UnderscoreAfterLetters", "_x", "zeta", false},  // compared upper-cased, as an NTFS folder orders them
      {"LettersBeforeUnderscore", "zeta", "_x", true},
      {"EqualButForCaseHasAnOrder", "A.txt", "a.txt", true},
      {"IdenticalIsNotLess", "a.txt", "a.txt", false},
  };
  for (const auto& r : rows) EXPECT_EQ(NameLess(r.a, r.b), r.less) << r.name;
  EXPECT_EQ(AsciiLower("AbC\xC3\x89Z"), "abc\xC3\x89z");
}

class FileFactsFixture : public ::testing::Test {
 protected:
  TempDir dir;
  const std::time_t when = 1797692400;  // a fixed moment, whole seconds
};

TEST_F(FileFactsFixture, ReportsLengthDateAndAttributes) {
  testing::WriteFile(dir / "plain.txt", "12345");
  testing::WriteFile(dir / ".hidden", "");
  testing::WriteFile(dir / "locked.txt", "x");
  // Done after the write, since a file with mode 0444 could not be opened for writing by an
  // ordinary user.
  chmod((dir / "locked.txt").c_str(), 0444);
  testing::MakeDirs(dir / "folder");
  testing::MakeDirs(dir / ".hfolder");
  // The target is relative so that the link's own length is known: the six characters of "folder".
  ASSERT_EQ(symlink("folder", (dir / "link").c_str()), 0);
  // Dates are set once everything exists, as writing a file or adding to a folder would move them
  // again. The link gets its own date, which the row LinkIsItsOwnFile reads back.
  for (const char* name : {"plain.txt", ".hidden", "locked.txt", "folder", ".hfolder", "link"})
    testing::SetModified(dir / name, when);

  struct Row {
    const char* name;
    std::string path;
    std::int64_t length;  // -1: not checked
    std::uint8_t attributes;
    bool isDirectory;
  } rows[] = {
      {"PlainFile", dir / "plain.txt", 5, 0, false},
      {"HiddenFile", dir / ".hidden", 0, kAttrHidden, false},
      {"ReadOnlyFile", dir / "locked.txt", 1, kAttrReadOnly, false},
      {"Folder", dir / "folder", -1, kAttrDirectory, true},
      {"HiddenFolder", dir / ".hfolder", -1, kAttrDirectory | kAttrHidden, true},
      {"LinkIsItsOwnFile", dir / "link", 6, 0, false},  // the length of "folder"
      {"TrailingSlashFollowsTheLink", dir / "link/", -1, kAttrDirectory, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const FileFacts facts = GetFileFacts(r.path);
    // A folder's size depends on the file system, so the folder rows carry -1.
    if (r.length >= 0) {
      EXPECT_EQ(facts.length, r.length);
    }
    // The whole byte is compared, so an attribute too many fails as well as one missing.
    EXPECT_EQ(facts.attributes, r.attributes);
    EXPECT_EQ(facts.isDirectory, r.isDirectory);
    EXPECT_EQ(facts.modified, OleDateFromTime(when));
  }
}

TEST_F(FileFactsFixture, DateIsWholeSeconds) {
  const std::string path = dir / "f";
  testing::WriteFile(path, "x");
  // Access and modification time, both 0.7 seconds past the moment: rounding to the nearest second
  // would give the next one, so the fraction must be cut off.
  struct timespec times[2] = {{when, 700000000}, {when, 700000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(GetFileFacts(path).modified, OleDateFromTime(when));
}

TEST_F(FileFactsFixture, MissingFileRaisesThePlatformError) {
  try {
    GetFileFacts(dir / "missing");
    FAIL() << "no error raised";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Platform);
    EXPECT_EQ(e.errnum(), ENOENT);
    // The text is the system error's alone, without the path.
    EXPECT_EQ(std::string(e.what()), ErrorText(ENOENT));
  }
}

}  // namespace
}  // namespace quill
