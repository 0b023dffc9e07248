#pragma once
// The protected names: ten built-in patterns and the user's own, which the
// callers read from the settings store and hand in, matched against a file's
// name part.
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pattern_match.h"

namespace quill {

class WorkingList;

extern const std::array<std::string_view, 10> kBuiltInPatterns;

// nullopt is "the non-list value": nothing is protected.
using ProtectedList = std::optional<std::vector<std::string>>;

// The user's names (when includeUser) then the built-ins (when includeSystem);
// with rows, also removes the rows those patterns cover.
std::vector<std::string> BuildProtectedList(const std::vector<std::string>& userNames, bool includeUser,
                                            bool includeSystem, WorkingList* rows = nullptr);
bool IsProtected(const std::string& path, const ProtectedList& patterns);

// One protected pattern parsed once. A malformed one raises InvalidArgument
// when a text reaches it, not before, so what an earlier pattern of the list
// already decides stays decided, as with PatternMatch.
class GuardPattern {
 public:
  explicit GuardPattern(std::string_view pattern);
  bool Matches(std::string_view text) const;

 private:
  std::optional<CompiledPattern> compiled_;
  std::exception_ptr error_;
};

// IsProtected for the many files of one folder: the list is parsed once.
// Same answers and errors as IsProtected(path, patterns).
class ProtectedMatcher {
 public:
  explicit ProtectedMatcher(const ProtectedList& patterns);
  bool IsProtected(const std::string& path) const;

 private:
  bool active_;
  std::vector<GuardPattern> patterns_;  // lower-cased
};
ProtectedList ChooseProtection(const std::vector<std::string>& userNames, std::int16_t ignoreUserProtection,
                               std::int16_t ignoreSystemProtection);

}  // namespace quill
