#pragma once
// The pattern match of the language and of the deletion guard: "*" any run,
// "?" one character, "#" one digit, [abc] / [a-z] / [!abc] one character of
// (or not of) a list; everything else matches itself exactly. The whole text
// must be covered. Callers lower-case the sides they are told to. A malformed
// pattern (an unclosed bracket) raises InvalidArgument. Linear in practice:
// no exponential backtracking on runs of "*".
#include <string_view>

namespace quill {

bool PatternMatch(std::string_view text, std::string_view pattern);

}  // namespace quill
