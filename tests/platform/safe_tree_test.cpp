#include "platform/safe_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/bind_mount.h"
#include "support/fault_injection.h"
#include "support/file_flags.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::Exists;
using testing::TempDir;

constexpr TreeOutcome kDone = TreeOutcome::Done;
constexpr TreeOutcome kMissing = TreeOutcome::Missing;
constexpr TreeOutcome kOutside = TreeOutcome::OutsideTree;
constexpr TreeOutcome kFailed = TreeOutcome::Failed;

// root/ holds top.txt, sub/f1, sub/f2, sub/deep/f, empty/; canary/ beside it
// holds files of the same names, and rootX/ a file under a name that shares
// the root's prefix. No deletion below root may ever touch canary or rootX.
class SafeTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"root/top.txt", "root/sub/f1", "root/sub/f2", "root/sub/deep/f", "canary/f1",
                             "canary/f2", "canary/top.txt", "rootX/top.txt"})
      testing::WriteFile(dir / name, name);
    testing::MakeDirs(dir / "root/empty");
  }
  void ExpectCanaryIntact() {
    for (const char* name : {"canary/f1", "canary/f2", "canary/top.txt", "rootX/top.txt"})
      EXPECT_TRUE(Exists(dir / name)) << name << " was reached from below root";
  }

  TempDir dir;
  std::string root = dir / "root";
};

TEST_F(SafeTreeFixture, DeletesFilesAndEmptyFoldersBelowTheRoot) {
  SafeTree tree(root + "/");
  struct Row {
    const char* name;
    std::string path;
    bool folder;
    TreeOutcome outcome;
    int err;
  } rows[] = {
      {"FileInTheRoot", root + "/top.txt", false, kDone, 0},
      {"FileInASubfolder", root + "/sub/f1", false, kDone, 0},
      {"NextFileOfTheSameFolder", root + "/sub/f2", false, kDone, 0},
      {"FileTwoLevelsDown", root + "/sub/deep/f", false, kDone, 0},
      {"MissingFile", root + "/sub/f1", false, kMissing, ENOENT},
      {"MissingFolderOnTheWay", root + "/nowhere/f", false, kMissing, ENOENT},
      {"FolderIsNotAFile", root + "/empty", false, kFailed, EISDIR},
      {"NonEmptyFolderStays", root + "/sub", true, kFailed, ENOTEMPTY},
      {"EmptyFolder", root + "/empty", true, kDone, 0},
      {"DeepestFolderFirst", root + "/sub/deep/", true, kDone, 0},
      {"ThenItsParent", root + "/sub", true, kDone, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const TreeResult result = r.folder ? tree.RemoveEmptyFolder(r.path) : tree.DeleteFile(r.path);
    EXPECT_EQ(result.outcome, r.outcome);
    EXPECT_EQ(result.error, r.err);
    if (r.outcome == kDone) {
      EXPECT_FALSE(Exists(r.path));
    }
  }
  EXPECT_TRUE(Exists(root));
  ExpectCanaryIntact();
}

TEST_F(SafeTreeFixture, RefusesPathsThatLeaveTheTree) {
  SafeTree tree(root);
  const std::string rows[] = {
      dir / "canary/f1",                // outside
      dir / "rootX/top.txt",            // shares the root's name as a prefix
      root + "/../canary/f1",           // climbs out
      root + "/sub/../../canary/f2",    // climbs out further down
      root + "/sub/..",                 // the root itself, reached by a detour
      root,                             // the root itself
      root + "/",
      "top.txt",                        // relative
  };
  for (const auto& path : rows) {
    EXPECT_EQ(tree.DeleteFile(path).outcome, kOutside) << path;
    EXPECT_EQ(tree.RemoveEmptyFolder(path).outcome, kOutside) << path;
  }
  // A NUL would cut the name short for the system call.
  EXPECT_EQ(tree.DeleteFile(root + std::string("/top.txt\0x", 10)).error, EINVAL);
  ExpectCanaryIntact();
  EXPECT_TRUE(Exists(root + "/top.txt"));
}

// Dots that stay inside the tree are resolved one component at a time; ".."
// passes only over a real folder, never over a link or a missing name.
TEST_F(SafeTreeFixture, DotsThatStayInsideAreResolvedComponentByComponent) {
  ASSERT_EQ(symlink((dir / "canary").c_str(), (root + "/link").c_str()), 0);
  SafeTree tree(root);
  struct Row {
    const char* name;
    std::string path;
    TreeOutcome outcome;
    const char* gone;  // the file that the deletion removed
  } rows[] = {
      {"DotInTheRoot", root + "/./top.txt", kDone, "root/top.txt"},
      {"BackOverARealFolder", root + "/sub/../sub/./f1", kDone, "root/sub/f1"},
      {"DoubledSlashes", root + "//sub//f2", kDone, "root/sub/f2"},
      {"BackOverALink", root + "/link/../sub/deep/f", kOutside, nullptr},
      {"BackOverAFile", root + "/top.txt/../sub/deep/f", kMissing, nullptr},
      {"BackOverAMissingName", root + "/nowhere/../sub/deep/f", kMissing, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(tree.DeleteFile(r.path).outcome, r.outcome);
    if (r.gone) {
      EXPECT_FALSE(Exists(dir / r.gone));
    }
  }
  EXPECT_TRUE(Exists(root + "/sub/deep/f"));
  std::string relative;
  ASSERT_TRUE(tree.Relative(root + "/sub/./deep/../deep", relative).done());
  EXPECT_EQ(relative, "sub/deep");
  ExpectCanaryIntact();
}

TEST_F(SafeTreeFixture, ALinkIsRemovedAsALinkAndNeverEntered) {
  ASSERT_EQ(symlink((dir / "canary").c_str(), (root + "/link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "canary/f1").c_str(), (root + "/filelink").c_str()), 0);
  SafeTree tree(root);

  // Through a link is out of the tree; the link itself is a file, no folder.
  EXPECT_EQ(tree.DeleteFile(root + "/link/f1").outcome, kOutside);
  EXPECT_EQ(tree.RemoveEmptyFolder(root + "/link").error, ENOTDIR);
  FolderListing listing;
  EXPECT_EQ(tree.List(root + "/link", listing).outcome, kOutside);
  EXPECT_TRUE(listing.empty());
  EXPECT_TRUE(Exists(root + "/link"));
  EXPECT_TRUE(tree.DeleteFile(root + "/filelink").done());
  EXPECT_TRUE(tree.DeleteFile(root + "/link").done());
  EXPECT_FALSE(Exists(root + "/link"));
  EXPECT_FALSE(Exists(root + "/filelink"));
  ExpectCanaryIntact();
}

TEST_F(SafeTreeFixture, AFolderSwappedForALinkDuringTheRunIsNeverFollowed) {
  SafeTree used(root);       // has just deleted in sub, so it holds sub open
  ASSERT_TRUE(used.DeleteFile(root + "/sub/f1").done());
  SafeTree fresh(root);      // opens sub anew after the swap

  std::filesystem::rename(root + "/sub", root + "/moved");
  ASSERT_EQ(symlink((dir / "canary").c_str(), (root + "/sub").c_str()), 0);

  EXPECT_EQ(fresh.DeleteFile(root + "/sub/f2").outcome, kOutside);
  used.DeleteFile(root + "/sub/f2");  // may still reach the folder it opened, never the link's target
  ExpectCanaryIntact();
}

// The folder's own path is resolved when the tree is made and never again:
// swapping the folder itself for a link afterwards changes nothing.
TEST_F(SafeTreeFixture, TheFolderItselfIsResolvedOnceWhenTheTreeIsMade) {
  ASSERT_EQ(symlink(root.c_str(), (dir / "rootlink").c_str()), 0);
  SafeTree tree(dir / "rootlink");  // the folder's own path may pass through a link
  EXPECT_TRUE(tree.DeleteFile(dir / "rootlink/sub/f1").done());
  EXPECT_FALSE(Exists(root + "/sub/f1"));

  SafeTree direct(root);
  std::filesystem::rename(root, dir / "moved");
  ASSERT_EQ(symlink((dir / "canary").c_str(), root.c_str()), 0);
  EXPECT_TRUE(direct.DeleteFile(root + "/top.txt").done());
  EXPECT_TRUE(direct.DeleteFile(root + "/sub/f2").done());
  EXPECT_FALSE(Exists(dir / "moved/top.txt"));
  ExpectCanaryIntact();
}

TEST(SafeTreeOpen, AFolderThatCannotBeOpenedHoldsNothing) {
  TempDir dir;
  testing::WriteFile(dir / "file", "x");
  for (const std::string& path : {dir / "missing", dir / "file"}) {
    SafeTree tree(path);
    EXPECT_FALSE(tree.opened()) << path;
    EntryStat st;
    EXPECT_EQ(tree.Stat(path + "/x", st).outcome, kMissing);
    FolderListing listing;
    EXPECT_FALSE(tree.List(path, listing).done());
  }
}

// A bind mount of a folder of the same file system shares its device number:
// only the mount id tells it. Nothing behind it is listed, stat'ed or deleted,
// whether it is a folder or a single file.
TEST_F(SafeTreeFixture, BindMountsOfTheSameFileSystemAreNeverEntered) {
  testing::MakeDirs(root + "/bound");
  testing::WriteFile(root + "/boundfile", "");
  testing::BindMount folder(dir / "canary", root + "/bound");
  if (!folder.mounted()) GTEST_SKIP() << folder.reason();
  testing::BindMount file(dir / "canary/top.txt", root + "/boundfile");
  ASSERT_TRUE(file.mounted()) << file.reason();
  struct stat canary {}, bound {};
  ASSERT_EQ(lstat((dir / "canary").c_str(), &canary), 0);
  ASSERT_EQ(lstat((root + "/bound").c_str(), &bound), 0);
  ASSERT_EQ(canary.st_dev, bound.st_dev) << "not the same file system: the test shows nothing";

  SafeTree tree(root);
  FolderListing listing;
  ASSERT_TRUE(tree.List(root, listing).done());
  const auto boundEntry = std::find_if(listing.begin(), listing.end(), [](auto& e) { return e.name == "bound"; });
  ASSERT_NE(boundEntry, listing.end());
  EXPECT_TRUE(boundEntry->isOtherMount);
  EXPECT_EQ(tree.List(root + "/bound", listing).outcome, TreeOutcome::OtherMount);
  EntryStat st;
  for (const std::string& path : {root + "/bound", root + "/bound/f1", root + "/boundfile"}) {
    EXPECT_EQ(tree.Stat(path, st).outcome, TreeOutcome::OtherMount) << path;
  }
  EXPECT_EQ(tree.DeleteFile(root + "/bound/f1").outcome, TreeOutcome::OtherMount);
  EXPECT_EQ(tree.RemoveEmptyFolder(root + "/bound/../empty").outcome, TreeOutcome::OtherMount);
  EXPECT_TRUE(tree.DeleteFile(root + "/sub/f1").done());  // the rest of the tree is reached as before
  ExpectCanaryIntact();
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) (void)entry, ++count;
  return count;
}

// Deeper than PATH_MAX, walked down and back up entry by entry, as the folder
// stage does deepest first: a handful of descriptors at any depth.
TEST(SafeTreeDepth, ATreeDeeperThanPathMaxIsReachedWithFewDescriptors) {
  TempDir dir;
  constexpr int kDepth = 2100;  // 2 bytes a level: past PATH_MAX
  std::string path = dir.path();
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    close(openat(fd, "f", O_CREAT | O_WRONLY, 0644));
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    path += "/d";
  }
  close(fd);
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  const int before = OpenDescriptors();

  SafeTree tree(dir.path());
  for (int level = kDepth; level > 0; --level) {
    const std::string folder = path.substr(0, dir.path().size() + 2 * static_cast<std::size_t>(level));
    EntryStat st;
    ASSERT_TRUE(tree.Stat(folder, st).done()) << level;
    ASSERT_TRUE(S_ISDIR(st.st.st_mode));
    ASSERT_TRUE(tree.RemoveEmptyFolder(folder).done()) << level;
    ASSERT_TRUE(tree.DeleteFile(folder.substr(0, folder.size() - 1) + "f").done()) << level;
    ASSERT_LE(OpenDescriptors(), before + 3);  // the root, the cursor and one on its way
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// What would stop a removal, told without trying: each answer checked
// against what the removal then does (as root, which only flags and a
// read-only file system stop), and the folder's rights, which stop only
// other users, by the answer of the access check.
struct BlockerCase {
  const char* name;
  const char* entry;   // below root
  const char* flagged;  // what gets the flags, below root; nullptr: nothing
  int flags;
  const char* blocker;  // the reason as the log would hold it, with %1 for the folder; nullptr: none
  int accessError = 0;  // the access check's answer, simulated
};

class RemovalBlockers : public SafeTreeFixture, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(RemovalBlockers, AreToldAsTheRemovalMeetsThem) {
  const BlockerCase& c = GetParam();
  const std::string entry = root + "/" + c.entry;
  const bool folder = std::filesystem::is_directory(entry);
  if (c.flagged && !testing::SetFileFlags(root + "/" + c.flagged, c.flags, true))
    GTEST_SKIP() << "chattr flags are not supported here";
  // The flags go again however the test ends, so the folder can be removed.
  const std::unique_ptr<const char, std::function<void(const char*)>> unflag(
      c.flagged, [&](const char* flagged) { testing::SetFileFlags(root + "/" + flagged, c.flags, false); });
  SafeTree tree(root);
  Message blocker;
  {
    testing::FaultInjectingFileSystem faulty;
    if (c.accessError) faulty.FailNth(FsCall::AccessAt, 1, c.accessError, /*sticky=*/true);
    testing::ScopedFileSystem use(faulty);
    ASSERT_TRUE(tree.CheckRemovable(entry, blocker).done());
  }
  std::string expected = c.blocker ? c.blocker : "";
  if (const auto at = expected.find("%1"); at != std::string::npos) expected.replace(at, 2, root + "/sub");
  EXPECT_EQ(blocker.Japanese(), expected);
  if (!c.accessError) {
    const TreeResult removed = folder ? tree.RemoveEmptyFolder(entry) : tree.DeleteFile(entry);
    EXPECT_EQ(removed.done(), blocker.empty()) << "the answer is not what the removal did";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalBlockers,
    ::testing::Values(
        BlockerCase{"NothingInTheWay", "sub/f1", nullptr, 0, nullptr},
        BlockerCase{"AnImmutableFile", "sub/f1", "sub/f1", FS_IMMUTABLE_FL, "変更不可の属性（chattr +i）が付いています"},
        BlockerCase{"AnAppendOnlyFile", "sub/f1", "sub/f1", FS_APPEND_FL, "追記のみの属性（chattr +a）が付いています"},
        BlockerCase{"AnImmutableEmptyFolder", "empty", "empty", FS_IMMUTABLE_FL,
                    "変更不可の属性（chattr +i）が付いています"},
        BlockerCase{"AFileInAnImmutableFolder", "sub/f1", "sub", FS_IMMUTABLE_FL,
                    "フォルダ「%1」に変更不可の属性（chattr +i）が付いています"},
        BlockerCase{"AFileInAnAppendOnlyFolder", "sub/f1", "sub", FS_APPEND_FL,
                    "フォルダ「%1」に追記のみの属性（chattr +a）が付いています"},
        BlockerCase{"NoRightToWriteToTheFolder", "sub/f1", nullptr, 0, "フォルダ「%1」に書き込む権限がありません", EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

// A read-only mount stops root as well: told, and then met.
TEST_F(SafeTreeFixture, AReadOnlyMountIsToldAsTheRemovalMeetsIt) {
  testing::MakeDirs(dir / "ro");
  testing::BindMount bound(root, dir / "ro");
  if (!bound.mounted()) GTEST_SKIP() << bound.reason();
  if (mount(nullptr, (dir / "ro").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "cannot make the bind mount read-only here";
  SafeTree tree(dir / "ro");
  Message blocker;
  ASSERT_TRUE(tree.CheckRemovable(dir / "ro/sub/f1", blocker).done());
  EXPECT_EQ(blocker.Japanese(), "読み取り専用のファイルシステムにあります");
  EXPECT_EQ(tree.DeleteFile(dir / "ro/sub/f1").error, EROFS);
}

}  // namespace
}  // namespace quill
