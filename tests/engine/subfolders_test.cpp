// ListSubfolders, AddMatchingFiles and CutEntryPrefix.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/subfolders.h"
#include "interp_fixture.h"
#include "platform/errors.h"
#include "support/bind_mount.h"
#include "support/fault_injection.h"
#include "support/named_row.h"

namespace quill::testing {
namespace {

// A folder comes after everything below it: A/B/D, then A/B, then A/b2, and only then A. A caller
// that removes folders in this order therefore meets each one after its subfolders. Plain files
// never appear.
TEST(ListSubfoldersTest, DeepestFirstInListingOrderHiddenIncluded) {
  TempDir root;
  MakeDirs(root / "C");
  MakeDirs(root / "A/B/D");
  MakeDirs(root / "A/b2");
  MakeDirs(root / ".hidden");
  WriteFile(root / "file", "");
  WriteFile(root / "A/B/file", "");
  const Entries expected = {root / ".hidden", root / "A/B/D", root / "A/B", root / "A/b2", root / "A", root / "C"};
  EXPECT_EQ(ListSubfolders(root.path()), expected);
  // A slash at the end of the folder must change nothing, in particular not double the slash in
  // the results.
  EXPECT_EQ(ListSubfolders(root.path() + "/"), expected);
}

// One link leads out of the tree and one leads back to its own parent. Following the first would
// list a foreign folder, following the second would enter "real" again and again. The links
// themselves are not listed either.
TEST(ListSubfoldersTest, NeverFollowsASymbolicLink) {
  TempDir root;
  TempDir elsewhere;
  MakeDirs(elsewhere / "inside");
  MakeDirs(root / "real");
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (root / "link").c_str()), 0);
  ASSERT_EQ(symlink((root / "real").c_str(), (root / "real/loop").c_str()), 0);
  EXPECT_EQ(ListSubfolders(root.path()), (Entries{root / "real"}));
}

// Puts a link to another tree in the place of a subfolder just as the walk
// is about to open it, after its parent's listing saw a real folder there.
class SwapOnOpen : public FileSystem {
 public:
  SwapOnOpen(std::string folder, std::string target) : folder_(std::move(folder)), target_(std::move(target)) {}
  // The swap comes before the real open, so the walk's own call is the one that meets the link. It
  // happens once; later opens pass straight through.
  int OpenAt(int dirfd, const char* name, int flags, mode_t mode) override {
    // The name may be relative to dirfd, so it is compared with the end of the full path. The
    // length check comes first because the subtraction would wrap around for a name longer than
    // the path.
    if (!swapped_ && folder_.size() > std::strlen(name) &&
        folder_.compare(folder_.size() - std::strlen(name), std::string::npos, name) == 0) {
      swapped_ = true;
      // The real folder is renamed rather than deleted, which frees its name for the link and
      // keeps its contents. Both calls throw if they fail, so a swap that did not happen cannot go
      // unnoticed.
      std::filesystem::rename(folder_, folder_ + ".moved");
      std::filesystem::create_directory_symlink(target_, folder_);
    }
    return FileSystem::OpenAt(dirfd, name, flags, mode);
  }

 private:
  std::string folder_, target_;
  bool swapped_ = false;
};

TEST(ListSubfoldersTest, NeverDescendsIntoAFolderSwappedForALinkDuringTheWalk) {
  TempDir root;
  TempDir elsewhere;
  MakeDirs(root / "A/B");
  MakeDirs(root / "C");
  MakeDirs(elsewhere / "X/Y");
  SwapOnOpen swapper(root / "A", elsewhere.path());
  std::vector<std::string> found;
  {
    // The inner block confines the swapping file system to the walk.
    ScopedFileSystem scoped(swapper);
    found = ListSubfolders(root.path());
  }
  // A is missing although the listing saw it as a folder, and nothing of the link's target
  // appears. C shows that the walk carries on with the siblings.
  EXPECT_EQ(found, (Entries{root / "C"}));
}

TEST(ListSubfoldersTest, StaysOnTheFolderFileSystem) {
  TempDir root;
  MakeDirs(root / "A");
  MakeDirs(root / "M");
  if (mount("quilltest", (root / "M").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  // Made after the mount, so it lies on the tmpfs and not hidden beneath it.
  MakeDirs(root / "M/inside");
  const auto found = ListSubfolders(root.path());
  // Unmounted before the check, so that a failed expectation leaves no mount behind. MNT_DETACH
  // takes it off even while something still uses it.
  umount2((root / "M").c_str(), MNT_DETACH);
  // The mount point M is left out too, not just what lies below it.
  EXPECT_EQ(found, (Entries{root / "A"}));
}

// A bind mount of a folder of the same file system shares its device: the
// mount id tells it. Without statx (an old kernel) the device still tells a
// mount of another file system.
TEST(ListSubfoldersTest, NeitherABindMountNorAnotherFileSystemIsWalked) {
  TempDir root;
  TempDir other;
  MakeDirs(root / "A");
  MakeDirs(root / "B");
  MakeDirs(root / "M");
  MakeDirs(other / "inside");
  BindMount bound(other.path(), root / "B");
  if (!bound.mounted()) GTEST_SKIP() << bound.reason();
  // M is still an ordinary folder at this point and so is listed; only B, the bind mount, is
  // missing.
  EXPECT_EQ(ListSubfolders(root.path()), (Entries{root / "A", root / "M"}));

  if (mount("quilltest", (root / "M").c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  MakeDirs(root / "M/inside");
  FaultInjectingFileSystem noStatx;
  noStatx.FailNth(FsCall::Statx, 1, ENOSYS, true);
  std::vector<std::string> found;
  {
    ScopedFileSystem scoped(noStatx);
    found = ListSubfolders(root.path());
  }
  umount2((root / "M").c_str(), MNT_DETACH);
  // Only M is looked for, not the whole list compared: B is still bound, and without a mount id
  // its device is the same as the root's.
  EXPECT_EQ(std::count(found.begin(), found.end(), root / "M"), 0);
  // Proves that statx was really refused. Otherwise the walk could have used the mount id and the
  // fallback would have gone untested.
  EXPECT_GT(noStatx.failed().size(), 0u);
}

// A missing folder gives an empty list, not an error.
TEST(ListSubfoldersTest, NothingBelowAnEmptyOrMissingFolder) {
  TempDir root;
  WriteFile(root / "only-a-file", "");
  EXPECT_TRUE(ListSubfolders(root.path()).empty());
  EXPECT_TRUE(ListSubfolders(root / "missing").empty());
}

// A chain root/d/d/.../d, made relative to each parent so no path gets long.
void MakeChain(const std::string& root, int depth) {
  int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  // Each round opens the child before closing its parent, so at most two descriptors of the chain
  // are open whatever the depth.
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(dir, "d", 0755), 0);
    int child = openat(dir, "d", O_RDONLY | O_DIRECTORY);
    close(dir);
    ASSERT_GE(child, 0);
    dir = child;
  }
  close(dir);
}

TEST(ListSubfoldersTest, SurvivesAVeryDeepTreeWithFewDescriptors) {
  TempDir root;
  constexpr int kDepth = 2000;
  // Each level adds the two bytes of "/d", so 2000 levels take 4000. With a PATH_MAX of 4096,
  // which counts the closing null, the root's path must stay below 96 bytes.
  if (root.path().size() + 2 * kDepth >= PATH_MAX) GTEST_SKIP() << "the temporary folder's path is too long";
  MakeChain(root.path(), kDepth);
  // Allow only a handful of descriptors beyond those already open: a walk that
  // held one per level would fail long before the bottom.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  int open = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++open;
  rlimit tight = old;
  // Only the soft limit is lowered. The hard one stays as it was, so the old value can be set
  // again without privileges.
  tight.rlim_cur = static_cast<rlim_t>(open + 8);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<std::string> found;
  try {
    found = ListSubfolders(root.path());
  } catch (...) {
    // The limit belongs to the whole process and would starve the tests that follow, so it is put
    // back before the error goes on.
    setrlimit(RLIMIT_NOFILE, &old);
    throw;
  }
  setrlimit(RLIMIT_NOFILE, &old);
  // Must stop the test on a mismatch, since front() and back() below are undefined on an empty
  // vector.
  ASSERT_EQ(found.size(), static_cast<std::size_t>(kDepth));
  std::string deepest = root.path();
  for (int i = 0; i < kDepth; ++i) deepest += "/d";
  EXPECT_EQ(found.front(), deepest);
  EXPECT_EQ(found.back(), root / "d");
}

// Matching here ignores case, unlike PatternMatch itself: ".y.TMP" answers to "*.tmp". The folder
// dir.tmp fits the pattern but is no file. Entries keep "sub/" as the pattern wrote it, without
// the root, and go after what the list already held.
TEST(AddMatchingFilesTest, AppendsNamesOfMatchingFilesWithThePatternsFolderPart) {
  TempDir root;
  WriteFile(root / "sub/x.tmp", "");
  WriteFile(root / "sub/.y.TMP", "");
  MakeDirs(root / "sub/dir.tmp");
  WorkingList list;
  list.Append("first");
  AddMatchingFiles(root.path() + "/", "sub/*.tmp", list);
  EXPECT_EQ(EntriesOf(list), (Entries{"first", "sub/.y.TMP", "sub/x.tmp"}));
  AddMatchingFiles(root.path() + "/", "", list);  // no files directly in root
  EXPECT_EQ(list.Count(), 3u);
}

struct CutCase : quilltest::NamedRow {
  std::int16_t n;
  Entries start;
  Entries expected;
  // When set, the cut must throw, and expected then holds the untouched list.
  std::optional<ErrorKind> error = std::nullopt;
};

class CutPrefix : public ::testing::TestWithParam<CutCase> {};

// The list is sorted, so "/f/A/x" stands before "/f/b" already, and cutting three characters
// leaves "A/x" and "b" in that order.
TEST_P(CutPrefix, DropsTheFirstCharactersOfEveryEntry) {
  const auto& c = GetParam();
  WorkingList list(true);
  for (const auto& e : c.start) list.Append(e);
  if (c.error) {
    EXPECT_THROW(CutEntryPrefix(list, c.n), QuillError);
  } else {
    CutEntryPrefix(list, c.n);
  }
  EXPECT_EQ(EntriesOf(list), c.expected);
}

// Cutting 4 from "abc", "abcd" and "abcde" leaves "", "" and "e": an entry that is too short
// becomes empty but keeps its place. A negative count is refused only when there is an entry to
// cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutPrefix,
    ::testing::Values(CutCase{"Zero", 0, {"/f/a", "/f/b"}, {"/f/a", "/f/b"}},
                      CutCase{"FolderPrefix", 3, {"/f/b", "/f/A/x"}, {"A/x", "b"}},
                      CutCase{"ShortEntriesBecomeEmpty", 4, {"abc", "abcd", "abcde"}, {"", "", "e"}},
                      CutCase{"Negative", -1, {"a"}, {"a"}, ErrorKind::InvalidArgument},
                      CutCase{"NegativeOnAnEmptyList", -1, {}, {}}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
