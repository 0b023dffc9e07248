// The deleter's result list: each entry kept as its folder and its name, and
// given back byte for byte as the path Delete or the subfolder option made.
#include "engine/result_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/named_row.h"

namespace quill::testing {
namespace {

struct AddsCase : quilltest::NamedRow {
  std::vector<std::pair<std::string, std::string>> adds;  // folder with its "/" (or a folder alone: name "<folder>"), name
};

class ResultListAdds : public ::testing::TestWithParam<AddsCase> {};

TEST_P(ResultListAdds, GiveBackEveryPathAsItWasMade) {
  ResultList list;
  std::vector<std::string> expected;
  for (const auto& [folder, name] : GetParam().adds) {
    if (name == "<folder>") {
      list.AddFolder(folder);
      expected.push_back(folder);
    } else {
      list.Add(folder, name);
      expected.push_back(folder + name);
    }
  }
  ASSERT_EQ(list.Count(), expected.size());
  EXPECT_EQ(list.Paths(), expected);
  for (std::size_t k = 0; k < list.Count(); ++k) {
    EXPECT_EQ(list.Path(k), list.FolderPath(list.FolderOf(k)) + std::string(list.NameOf(k))) << k;
    // The entries a folder gives one after the other share its index.
    if (k > 0 && GetParam().adds[k].first == GetParam().adds[k - 1].first && GetParam().adds[k].second != "<folder>" &&
        GetParam().adds[k - 1].second != "<folder>") {
      EXPECT_EQ(list.FolderOf(k), list.FolderOf(k - 1)) << k;
    }
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  list.Add("/x/", "y");
  EXPECT_EQ(list.Paths(), std::vector<std::string>{"/x/y"});
}

INSTANTIATE_TEST_SUITE_P(
    ResultList, ResultListAdds,
    ::testing::Values(
        AddsCase{{"OneFolder"}, {{"/home/u/tmp/", "a.tmp"}, {"/home/u/tmp/", "b.tmp"}, {"/home/u/tmp/", ""}}},
        // The walk's order: a folder's subfolders, deepest first, then the folder and its own subfolder entries.
        AddsCase{{"DeepestFirst"},
                 {{"/r/a/b/", "x"}, {"/r/a/", "b"}, {"/r/a/", "<folder>"}, {"/r/a/c/", "y"}, {"/r/", "a"}, {"/r/", "z"}}},
        AddsCase{{"SiblingsSharingAPrefix"}, {{"/a/b/", "1"}, {"/a/bc/", "2"}, {"/a/b/", "3"}, {"/ab/", "4"}, {"/a/", "5"}}},
        AddsCase{{"NamesWithFolderParts"}, {{"/f/", "sub/x.tmp"}, {"/f/", "../y"}, {"/f/sub/", "/z"}}},
        AddsCase{{"OddFolders"}, {{"/", "a"}, {"//a//", "b"}, {"", "rel"}, {"rel/x/", "c"}, {"/", ""}, {"/a b/ c /", " d "}}},
        AddsCase{{"FoldersAlone"}, {{"/t/a/b/c", "<folder>"}, {"/t/a/b", "<folder>"}, {"/t/a", "<folder>"}, {"/t/d", "<folder>"}}}),
    quilltest::RowName());

// A chain of folders thousands of levels deep costs each folder's own name,
// not its whole path.
TEST(ResultListDepth, AChainOfTenThousandLevelsKeepsEachPath) {
  constexpr int kLevels = 10000;
  ResultList list;
  std::string folder = "/chain/";
  for (int level = 0; level < kLevels; ++level, folder += "d/") list.Add(folder, "x.tmp");
  folder = "/chain/";
  for (int level = 0; level < kLevels; ++level, folder += "d/") ASSERT_EQ(list.Path(level), folder + "x.tmp") << level;
}

}  // namespace
}  // namespace quill::testing
