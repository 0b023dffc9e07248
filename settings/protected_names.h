#pragma once
// The user's protected names: the keys of section "NonFilenames", in the order
// they were first stored. Read anew by each caller, so a change made in the
// editor applies to the next folder.
#include <string>
#include <vector>

namespace quill {

class SettingsStore;

std::vector<std::string> ReadProtectedNames(SettingsStore& store);

}  // namespace quill
