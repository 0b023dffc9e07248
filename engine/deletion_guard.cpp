/*
 * Decides which files are protected from deletion by matching name parts against wildcard
 * patterns. ChooseProtection turns the two ignore flags into a list through BuildProtectedList, or
 * into nullopt for no protection. ProtectedMatcher parses that list once into GuardPatterns and
 * tests each path against them in list order; the free IsProtected builds such a matcher for a
 * single path.
 */
#include "engine/deletion_guard.h"

#include "engine/pattern_match.h"
#include "engine/working_list.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/path_rules.h"
#include "platform/text_chars.h"

namespace quill {

const std::array<std::string_view, 10> kBuiltInPatterns{
    "*.vbx", "*.ocx", "*.cpl", "*.vxd", "*.sys", "*.reg", "*.drv", "*.dll", "*.com", "*.exe",
};

std::vector<std::string> BuildProtectedList(const std::vector<std::string>& userNames, bool includeUser,
                                            bool includeSystem, WorkingList* rows) {
  std::vector<std::string> patterns;
  if (includeUser) patterns = userNames;
  if (includeSystem) patterns.insert(patterns.end(), kBuiltInPatterns.begin(), kBuiltInPatterns.end());

  if (rows) {
    // The filter form compares whole rows, lower-cased, with the patterns as
    // they are: a capitalised user pattern removes no row here.
    const std::vector<GuardPattern> compiled(patterns.begin(), patterns.end());
    rows->RemoveIf([&](const std::string& row) {
      const std::string lowered = AsciiLower(row);
      // Order counts: a match returns before a later malformed pattern can raise its error.
      for (const GuardPattern& pattern : compiled)
        if (pattern.Matches(lowered)) return true;
      return false;
    });
  }
  return patterns;
}

bool IsProtected(const std::string& path, const ProtectedList& patterns) {
  return ProtectedMatcher(patterns).IsProtected(path);
}

GuardPattern::GuardPattern(std::string_view pattern) {
  try {
    compiled_.emplace(pattern);
  } catch (const QuillError&) {
    error_ = std::current_exception();
  }
}

bool GuardPattern::Matches(std::string_view text) const {
  // This check comes first because a pattern that failed to parse leaves compiled_ empty.
  if (error_) std::rethrow_exception(error_);
  return compiled_->Matches(text);
}

ProtectedMatcher::ProtectedMatcher(const ProtectedList& patterns) : active_(patterns.has_value()) {
  if (!patterns) return;
  patterns_.reserve(patterns->size());
  // Lower-cased here as the name is in IsProtected, so a user pattern "*.TMP" covers "a.tmp".
  for (const std::string& pattern : *patterns) patterns_.emplace_back(AsciiLower(pattern));
}

bool ProtectedMatcher::IsProtected(const std::string& path) const {
  if (!active_) return false;
  const std::string name = AsciiLower(FileNamePart(path));
  for (const GuardPattern& pattern : patterns_)
    if (pattern.Matches(name)) return true;
  return false;
}

ProtectedList ChooseProtection(const std::vector<std::string>& userNames, std::int16_t ignoreUserProtection,
                               std::int16_t ignoreSystemProtection) {
  // The test is bitwise: -1 and -1 yield nullopt, but 1 and 2 share no bit, so the next line
  // decides and the built-in patterns still apply.
  if ((ignoreUserProtection & ignoreSystemProtection) != 0) return std::nullopt;
  if (ignoreUserProtection != 0) return BuildProtectedList(userNames, false, true);
  if (ignoreSystemProtection != 0) return BuildProtectedList(userNames, true, false);
  return BuildProtectedList(userNames, true, true);
}

}  // namespace quill
