/*
 * Runs tables of paths through the functions that join, split and trim them, with "/" as the one
 * separator. The row's name is printed with a failure, and the checks do not stop the loop, so one
 * run shows every row that is wrong.
 */
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quill {
namespace {

TEST(JoinPath, AddsOneSeparator) {
  struct Row {
    const char* name;
    const char* dir;
    // The full-width solidus is the three bytes EF BC 8F and must pass through unchanged. Its
    // literals are cut after \x8F because a hex escape would otherwise take in the digits that
    // follow.
    const char* file;
    const char* joined;
  } rows[] = {
      {"Folder", "/opt/quill", "Code.lst", "/opt/quill/Code.lst"},
      {"Root", "/", "Code.lst", "/Code.lst"},
      {"EmptyFolderIsTheRoot", "", "Code.lst", "/Code.lst"},
      {"FolderWithSlash", "/opt/quill/", "Code.lst", "/opt/quill/Code.lst"},
      {"FullWidthSolidusIsAnOrdinaryCharacter", "/opt/quill", "2026\xEF\xBC\x8F" "12\xEF\xBC\x8F" "20.QS",
       "/opt/quill/2026\xEF\xBC\x8F" "12\xEF\xBC\x8F" "20.QS"},
  };
  for (const auto& r : rows) EXPECT_EQ(JoinPath(r.dir, r.file), r.joined) << r.name;
}

TEST(FileNamePart, TakesWhatFollowsTheLastSeparator) {
  struct Row {
    const char* name;
    std::string path, expected;
  };
  const Row rows[] = {
      {"file in a folder", "/tmp/a.tmp", "a.tmp"},
      {"trailing separator", "/tmp/", ""},
      {"bare name", "a.tmp", "a.tmp"},
      {"root", "/", ""},
      {"backslash is an ordinary character", "/tmp/a\\b", "a\\b"},
  };
  for (const auto& row : rows) EXPECT_EQ(FileNamePart(row.path), row.expected) << row.name;
}

// The separator is dropped from the folder except for the root, where it is the whole name:
// "/tmp/a.tmp" gives "/tmp", but "/a.tmp" gives "/".
TEST(SplitPath, CutsAtTheLastSeparator) {
  struct Row {
    const char* name;
    const char* path;
    // Tells a bare name from a path with a folder, so callers need not read that out of an empty
    // folder string.
    bool hasFolder;
    const char* folder;
    const char* fileName;
    const char* folderOrDot;
  } rows[] = {
      {"FileInAFolder", "/tmp/a.tmp", true, "/tmp", "a.tmp", "/tmp"},
      {"FileOfTheRoot", "/a.tmp", true, "/", "a.tmp", "/"},
      {"TheRootItself", "/", true, "/", "", "/"},
      {"TrailingSeparator", "/tmp/", true, "/tmp", "", "/tmp"},
      {"Relative", "sub/a.tmp", true, "sub", "a.tmp", "sub"},
      {"BareName", "a.tmp", false, "", "a.tmp", "."},
      {"Empty", "", false, "", "", "."},
  };
  for (const auto& r : rows) {
    const PathParts parts = SplitPath(r.path);
    EXPECT_EQ(parts.hasFolder, r.hasFolder) << r.name;
    EXPECT_EQ(parts.folder, r.folder) << r.name;
    EXPECT_EQ(parts.name, r.fileName) << r.name;
    EXPECT_EQ(FolderOrDot(r.path), r.folderOrDot) << r.name;
  }
}

// The two are not inverses. Adding leaves "/tmp//" alone because it already ends in a slash, while
// removing strips both. Removing stops at "/" for "//", and an empty path stays empty although
// adding turns it into "/".
TEST(TrailingSlashes, AreAddedOnceAndRemovedDownToTheRoot) {
  struct Row {
    const char* name;
    const char* path;
    const char* with;
    const char* without;
  } rows[] = {
      {"Folder", "/tmp", "/tmp/", "/tmp"},
      {"FolderWithSlash", "/tmp/", "/tmp/", "/tmp"},
      {"SeveralSlashes", "/tmp//", "/tmp//", "/tmp"},
      {"Root", "/", "/", "/"},
      {"RootTwice", "//", "//", "/"},
      {"Empty", "", "/", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(WithTrailingSlash(r.path), r.with) << r.name;
    EXPECT_EQ(WithoutTrailingSlashes(r.path), r.without) << r.name;
  }
}

}  // namespace
}  // namespace quill
