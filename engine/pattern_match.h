#pragma once
// The pattern match of the language and of the deletion guard: "*" any run,
// "?" one character, "#" one digit, [abc] / [a-z] / [!abc] one character of
// (or not of) a list; everything else matches itself exactly. The whole text
// must be covered. Callers lower-case the sides they are told to. A malformed
// pattern (an unclosed bracket) raises InvalidArgument. Linear in practice:
// no exponential backtracking on runs of "*".
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill {

// A pattern parsed once, for matching many texts. The constructor validates
// the whole pattern and raises InvalidArgument for a malformed one.
class CompiledPattern {
 public:
  explicit CompiledPattern(std::string_view pattern);

  bool Matches(std::string_view text) const;

 private:
  struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Digit, Group };
    explicit Token(Kind k) : kind(k) {}

    Kind kind;
    std::uint32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // inclusive

    bool Matches(std::uint32_t c) const;
  };
  // Common shapes compared as bytes; each gives the same answer as the
  // token walk (see the .cpp for why).
  enum class Shape { Exact, Affixes, Contains, General };

  bool MatchTokens(std::string_view text) const;

  std::vector<Token> tokens_;
  Shape shape_ = Shape::General;
  std::string head_;  // Exact: the whole text; Affixes: the prefix; Contains: the run looked for
  std::string tail_;  // Affixes: the suffix
};

bool PatternMatch(std::string_view text, std::string_view pattern);

}  // namespace quill
