#pragma once
// The user's protected names: the keys of section "NonFilenames", in the order
// they were first stored, each with the user's reason. Read anew by each
// caller, so a change made in the editor applies to the next folder.
#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace quill {

std::vector<std::string> ReadProtectedNames(SettingsStore& store);
// The names with their reasons.
SettingPairs ReadProtectedNameReasons(SettingsStore& store);
// The section holds these names and reasons, in this order, and no others.
void WriteProtectedNames(SettingsStore& store, const SettingPairs& names);

}  // namespace quill
