// The pattern match of SelectFile/RemoveFile and the deletion guard.
#include "engine/pattern_match.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace quill {
namespace {

// Each row gives a text, a pattern and the answer. In "star backtracks" the first "bc" of "abcbcd"
// is followed by 'b' where "a*bcd" needs 'd', so the star has to give that place up and take a
// longer run. The rows with many stars bound the cost: trying every way to place ten stars'
// letters among 200 would never finish in practice.
TEST(PatternMatchTest, Wildcards) {
  struct Case {
    const char* name;
    // Some rows hold bytes that are not valid UTF-8. A "\x" escape in a literal swallows every hex
    // digit after it, so a new row must not put a letter from a to f or a digit straight after
    // such a byte.
    std::string text, pattern;
    bool match;
  } cases[] = {
      {"exact", "a.tmp", "a.tmp", true},
      {"whole text only", "a.tmp.bak", "a.tmp", false},
      {"case is exact", "A.TMP", "a.tmp", false},
      {"star empty run", ".tmp", "*.tmp", true},
      {"star any run", "setup.exe", "*.exe", true},
      {"dot is literal", "readme.exe.bak", "*.exe", false},
      {"name without dot", "exe", "*.exe", false},
      {"star alone on empty", "", "*", true},
      {"empty pattern", "a", "", false},
      {"empty both", "", "", true},
      {"stars in a row", "abc", "a**c", true},
      {"star backtracks", "abcbcd", "a*bcd", true},
      {"star backtracks and fails", "abcbce", "a*bcd", false},
      {"question one character", "ab", "a?", true},
      {"question not zero", "a", "a?", false},
      {"hash digit", "2009.log", "#*.log", true},
      {"hash not letter", "a.log", "#*.log", false},
      {"group", "b", "[abc]", true},
      {"group miss", "d", "[abc]", false},
      {"range", "m", "[a-z]", true},
      {"range miss", "M", "[a-z]", false},
      {"negated", "d", "[!abc]", true},
      {"negated miss", "a", "[!abc]", false},
      {"negated range", "5", "[!a-z]", true},
      {"dash first is literal", "-", "[-a]", true},
      {"dash last is literal", "-", "[a-]", true},
      {"bang later is literal", "!", "[a!]", true},
      {"wildcards literal in group", "*", "[*?#]", true},
      {"star literal in group only", "x", "[*]", false},
      {"closing bracket alone is literal", "]", "]", true},
      {"empty group is no character", "ab", "a[]b", true},
      {"group takes one", "ab", "[ab]", false},
      {"question takes a whole character", "\xE3\x81\x82.txt", "?.txt", true},
      {"range of characters", "\xE3\x81\x84", "[\xE3\x81\x82-\xE3\x81\x8A]", true},
      {"stray byte matches itself", "a\xff", "a\xff", true},
      {"stray byte is one character", "\xff", "?", true},
      {"ranges compare bytes unsigned", "\xC0", "[\x80-\xff]", true},
      {"byte above ASCII is not in ASCII range", "\xC0", "[!\x01-\x7f]", true},
      {"stray byte does not end a character", "\xC2\x80", "*\x80", false},
      {"suffix after a multi-byte character", "\xE3\x81\x82.exe", "*.exe", true},
      {"many stars on a long text", std::string(200, 'a'), "*a*a*a*a*a*a*a*a*a*a*b", false},
      {"many stars that match", std::string(200, 'a') + "b", "*a*a*a*a*a*a*a*a*a*a*b", true},
  };
  // The expectation does not stop the loop, so one run reports every row that fails, each by its
  // name.
  for (const Case& c : cases) EXPECT_EQ(PatternMatch(c.text, c.pattern), c.match) << c.name;
}

// The pattern has to be checked as a whole, not just as far as the match gets: "zzz" already
// differs from "a[bc" at the first character, yet the unclosed group must still raise rather than
// give a plain false.
TEST(PatternMatchTest, MalformedPatternRaisesWhateverTheText) {
  struct Case {
    const char* name;
    std::string text, pattern;
  } cases[] = {
      {"unclosed group", "abc", "abc["},
      {"unclosed negated group", "x", "[!a"},
      {"unclosed after an early mismatch", "zzz", "a[bc"},
      {"reversed range", "b", "[z-a]"},
  };
  for (const Case& c : cases) {
    try {
      PatternMatch(c.text, c.pattern);
      // Reached only when the call returns normally. The failure is recorded without leaving the
      // loop, so the remaining rows still run.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument) << c.name;
    }
  }
}

// The byte compares taken for common shapes must agree with the character
// walk. Each row pairs a pattern with an equivalent one that a "[.]"-style
// group keeps on the walk; every text is tried against both.
TEST(PatternMatchTest, CompiledPatternAgreesWithTheWalkOnEveryText) {
  // The texts sit on the borders between the shapes. "aba" starts with "ab" and ends with "ba",
  // but the two share the 'b', so "ab*ba" must refuse it, while "abba" is the shortest text it
  // takes. "\xC2\x80" and "x\x80" end in the same byte, yet only the second ends in a character
  // that "*\x80" can match.
  const std::string texts[] = {
      "",
      "a",
      ".exe",
      "setup.exe",
      "SETUP.EXE",
      "setup.exe.bak",
      "exe",
      "ab",
      "abab",
      "aba",
      "abba",
      "a.exe",
      "a.b",
      "readme",
      "/tmp/readme.txt",
      "\xE3\x81\x82.exe",
      "\xE3\x81\x82",
      "\xC2\x80",  // one character whose last byte is a stray byte elsewhere
      "x\x80",  // that stray byte on its own
      "\xE3\x81",  // a cut-off sequence: two stray bytes
      "\xE3\x81\x82\xE3\x81",
  };
  struct Case {
    const char* name;
    // The second pattern means the same as the first, with one character put in a group. A new row
    // must keep the two equivalent, or the comparison below says nothing.
    std::string pattern, walked;
  } cases[] = {
      {"literal", "setup.exe", "setup[.]exe"},
      {"multi-byte literal", "\xE3\x81\x82", "[\xE3\x81\x82]"},
      {"stray byte literal", "x\x80", "[x]\x80"},
      {"cut-off sequence literal", "\xE3\x81", "[\xE3]\x81"},
      {"suffix", "*.exe", "*[.]exe"},
      {"suffix with stars in a row", "**.exe", "*[.]exe"},
      {"prefix", "a*", "[a]*"},
      {"prefix and suffix", "a*b", "[a]*b"},
      {"prefix and suffix overlap", "ab*ba", "[a]b*ba"},
      {"contains", "*.*", "*[.]*"},
      {"contains a path part", "*/tmp/*", "*[/]tmp/*"},
      {"multi-byte suffix", "*\xE3\x81\x82", "*[\xE3\x81\x82]"},
      {"stray byte suffix", "*\x80", "*[\x80]"},
      {"stray byte inside", "*\x81*", "*[\x81]*"},
      {"three stars", "*a*b*", "*[a]*b*"},
      {"star in the middle twice", "a*.*e", "[a]*.*e"},
  };
  for (const Case& c : cases) {
    // Both are compiled once and then tried on every text, so an answer that depended on an
    // earlier text would show up here as well.
    const CompiledPattern compiled(c.pattern), walked(c.walked);
    for (const std::string& text : texts) {
      // This shows only that the two forms agree, not that their shared answer is right; the fixed
      // answers are in the Wildcards table.
      EXPECT_EQ(compiled.Matches(text), walked.Matches(text)) << c.name << " on \"" << text << '"';
      EXPECT_EQ(compiled.Matches(text), PatternMatch(text, c.pattern)) << c.name << " on \"" << text << '"';
    }
  }
}

TEST(PatternMatchTest, CompiledPatternRefusesAMalformedPatternAtOnce) {
  // "*.exe[" begins like an ordinary suffix pattern, and "[][" has a complete empty group before
  // the open one, so neither a recognised shape nor an earlier valid group may hide the error.
  for (const char* pattern : {"abc[", "[!a", "a[bc", "[z-a]", "*.exe[", "[]["}) {
    try {
      // Constructing is enough to raise; no text is ever matched.
      CompiledPattern compiled(pattern);
      ADD_FAILURE() << pattern << ": no error";
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument) << pattern;
    }
  }
}

}  // namespace
}  // namespace quill
