#include "platform/safe_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::Exists;
using testing::TempDir;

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
    int err;
  } rows[] = {
      {"FileInTheRoot", root + "/top.txt", false, 0},
      {"FileInASubfolder", root + "/sub/f1", false, 0},
      {"NextFileOfTheSameFolder", root + "/sub/f2", false, 0},
      {"FileTwoLevelsDown", root + "/sub/deep/f", false, 0},
      {"MissingFile", root + "/sub/f1", false, ENOENT},
      {"MissingFolderOnTheWay", root + "/nowhere/f", false, ENOENT},
      {"FolderIsNotAFile", root + "/empty", false, EISDIR},
      {"NonEmptyFolderStays", root + "/sub", true, ENOTEMPTY},
      {"EmptyFolder", root + "/empty", true, 0},
      {"DeepestFolderFirst", root + "/sub/deep/", true, 0},
      {"ThenItsParent", root + "/sub", true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.folder ? tree.RemoveEmptyFolder(r.path) : tree.DeleteFile(r.path), r.err);
    if (r.err == 0) {
      EXPECT_FALSE(Exists(r.path));
    }
  }
  EXPECT_TRUE(Exists(root));
  ExpectCanaryIntact();
}

TEST_F(SafeTreeFixture, RefusesPathsThatAreNotBelowTheRoot) {
  SafeTree tree(root);
  const std::string rows[] = {
      dir / "canary/f1",                // outside
      dir / "rootX/top.txt",            // shares the root's name as a prefix
      root + "/../canary/f1",           // climbs out
      root + "/sub/../../canary/f2",    // climbs out further down
      root + "/./top.txt",              // "." is refused too
      root,                             // the root itself
      root + "/",
      "top.txt",                        // relative
      root + std::string("/top.txt\0x", 10),  // a NUL would cut the name short
  };
  for (const auto& path : rows) {
    EXPECT_EQ(tree.DeleteFile(path), EACCES) << path;
    EXPECT_EQ(tree.RemoveEmptyFolder(path), EACCES) << path;
  }
  ExpectCanaryIntact();
  EXPECT_TRUE(Exists(root + "/top.txt"));
}

TEST_F(SafeTreeFixture, ALinkIsRemovedAsALinkAndNeverEntered) {
  ASSERT_EQ(symlink((dir / "canary").c_str(), (root + "/link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "canary/f1").c_str(), (root + "/filelink").c_str()), 0);
  SafeTree tree(root);

  EXPECT_NE(tree.DeleteFile(root + "/link/f1"), 0);
  EXPECT_EQ(tree.RemoveEmptyFolder(root + "/link"), ENOTDIR);
  EXPECT_TRUE(Exists(root + "/link"));
  EXPECT_EQ(tree.DeleteFile(root + "/filelink"), 0);
  EXPECT_EQ(tree.DeleteFile(root + "/link"), 0);
  EXPECT_FALSE(Exists(root + "/link"));
  EXPECT_FALSE(Exists(root + "/filelink"));
  ExpectCanaryIntact();
}

TEST_F(SafeTreeFixture, AFolderSwappedForALinkDuringTheRunIsNeverFollowed) {
  SafeTree used(root);       // has just deleted in sub, so it holds sub open
  ASSERT_EQ(used.DeleteFile(root + "/sub/f1"), 0);
  SafeTree fresh(root);      // opens sub anew after the swap

  std::filesystem::rename(root + "/sub", root + "/moved");
  ASSERT_EQ(symlink((dir / "canary").c_str(), (root + "/sub").c_str()), 0);

  EXPECT_NE(fresh.DeleteFile(root + "/sub/f2"), 0);
  used.DeleteFile(root + "/sub/f2");  // may still reach the folder it opened, never the link's target
  ExpectCanaryIntact();
}

TEST_F(SafeTreeFixture, TheRootItselfMayBeALink) {
  ASSERT_EQ(symlink(root.c_str(), (dir / "rootlink").c_str()), 0);
  SafeTree tree(dir / "rootlink");
  EXPECT_EQ(tree.DeleteFile(dir / "rootlink/sub/f1"), 0);
  EXPECT_FALSE(Exists(root + "/sub/f1"));
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) (void)entry, ++count;
  return count;
}

TEST(SafeTreeDepth, AVeryDeepTreeKeepsDescriptorsBounded) {
  TempDir dir;
  constexpr int kDepth = 2000;
  // Built with *at calls: the full path is longer than PATH_MAX.
  std::string path = dir.path();
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    path += "/d";
  }
  close(openat(fd, "f", O_CREAT | O_WRONLY, 0644));
  const int before = OpenDescriptors();

  SafeTree tree(dir.path());
  EXPECT_EQ(tree.DeleteFile(path + "/f"), 0);
  EXPECT_EQ(faccessat(fd, "f", F_OK, AT_SYMLINK_NOFOLLOW), -1);
  EXPECT_LE(OpenDescriptors(), before + 2);  // the root and the cached parent
  EXPECT_EQ(tree.RemoveEmptyFolder(path), 0);
  close(fd);
}

}  // namespace
}  // namespace quill
