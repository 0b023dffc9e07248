// One character rule for every reader of names: the file listing's "?"
// (GetFile), the pattern match's "?" (SelectFile, the guard) and the steps of
// KillLeft/KillRight and the old text formats must cut a name into the same
// characters, malformed bytes included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/pattern_match.h"
#include "platform/file_listing.h"
#include "platform/text_chars.h"

namespace quill {
namespace {

struct CharCase {
  const char* name;
  std::string text;
  std::vector<std::size_t> lengths;  // of its characters, in order
};

void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

const CharCase kCases[] = {
    {"Ascii", "ab", {1, 1}},
    {"TwoBytes", "\xC3\xA9", {2}},
    {"ThreeBytes", "\xE3\x81\x82", {3}},
    {"FourBytes", "\xF0\x9F\x98\x80", {4}},
    {"LargestCodePoint", "\xF4\x8F\xBF\xBF", {4}},
    {"Mixed", "a\xE3\x81\x82z", {1, 3, 1}},
    {"OverlongNulInTwo", "\xC0\x80", {1, 1}},
    {"OverlongNulInThree", "\xE0\x80\x80", {1, 1, 1}},
    {"OverlongInFour", "\xF0\x80\x80\x80", {1, 1, 1, 1}},
    {"Surrogate", "\xED\xA0\x80", {1, 1, 1}},
    {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", {1, 1, 1, 1}},
    {"LeadF5", "\xF5\x80\x80\x80", {1, 1, 1, 1}},
    {"LoneContinuation", "\x80", {1}},
    {"TruncatedAtTheEnd", "a\xE3\x81", {1, 1, 1}},
    {"BrokenByAscii", "\xE3\x41\x42", {1, 1, 1}},
    {"ThenAWholeOne", "\xE3\x81\xE3\x81\x82", {1, 1, 3}},
};

class CharacterRule : public ::testing::TestWithParam<CharCase> {};

TEST_P(CharacterRule, StepsThroughTheSameCharacters) {
  const CharCase& c = GetParam();
  std::vector<std::size_t> lengths;
  for (std::size_t pos = 0; pos < c.text.size(); pos += CharLength(c.text, pos)) lengths.push_back(CharLength(c.text, pos));
  EXPECT_EQ(lengths, c.lengths);
  EXPECT_EQ(CharsPrefixLength(c.text, 1), c.lengths.front());
}

TEST_P(CharacterRule, ListingAndPatternMatchAgreeOnQuestionMarks) {
  const CharCase& c = GetParam();
  const std::string exact(c.lengths.size(), '?');
  const std::string oneShort(c.lengths.size() - 1, '?');
  EXPECT_TRUE(WildcardNameMatch(c.text, exact));
  EXPECT_TRUE(PatternMatch(c.text, exact));
  EXPECT_FALSE(WildcardNameMatch(c.text, oneShort));
  EXPECT_FALSE(PatternMatch(c.text, oneShort));
  // A star steps by characters too, so "*?" still leaves exactly one for "?".
  EXPECT_TRUE(WildcardNameMatch(c.text, "*?"));
  EXPECT_TRUE(PatternMatch(c.text, "*?"));
}

INSTANTIATE_TEST_SUITE_P(Names, CharacterRule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CharCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill
