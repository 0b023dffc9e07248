/*
 * Checks that LastPosition counts bytes from 1 and gives 0 when the needle does not occur.
 */
#include "platform/text_search.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(LastPosition, FindsTheLastPossiblyOverlappingOccurrence) {
  struct Row {
    const char* name;
    std::string text, needle;
    std::int32_t expected;
  };
  // In "aaa" the needle "aa" starts at 1 and 2, so 2 is expected. In the multibyte row two
  // characters of 3 bytes put the slash at 7.
  const Row rows[] = {
      {"separator in a path", "a/b/c", "/", 4},
      {"none", "abc", "/", 0},
      {"overlapping", "aaa", "aa", 2},
      {"at the start only", "/abc", "/", 1},
      {"at the end", "abc/", "/", 4},
      {"case counts", "a.TXT.txt", ".TXT", 2},
      {"empty text", "", "/", 0},
      {"multibyte text counts bytes", "一時/a", "/", 7},
  };
  for (const auto& row : rows) EXPECT_EQ(LastPosition(row.text, row.needle), row.expected) << row.name;
}

}  // namespace
}  // namespace quill
