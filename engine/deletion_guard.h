#pragma once
// The protected names: ten built-in patterns and the user's own (keys of
// section "NonFilenames"), matched against a file's name part.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class SettingsStore;
class WorkingList;

extern const std::array<std::string_view, 10> kBuiltInPatterns;

// nullopt is "the non-list value": nothing is protected.
using ProtectedList = std::optional<std::vector<std::string>>;

std::vector<std::string> BuildProtectedList(SettingsStore& store, bool includeUser, bool includeSystem,
                                            WorkingList* rows = nullptr);
bool IsProtected(const std::string& path, const ProtectedList& patterns);
ProtectedList ChooseProtection(SettingsStore& store, std::int16_t ignoreUserProtection,
                               std::int16_t ignoreSystemProtection);

}  // namespace quill
