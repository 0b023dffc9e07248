#pragma once
// Version numbers as the store keeps them: the version x 100 in decimal text.
#include <optional>
#include <string>

#include "settings/settings_store.h"

namespace quill {

// The stored version of application (default "0"); nullopt when the stored
// text is not a number, which the start-up steps treat as damaged.
std::optional<int> ReadStoredVersion(SettingsStore& store, const std::string& application,
                                     const std::string& key = kVersionKey);

// v / 100 with two decimals: 165 -> "1.65", 200 -> "2.00".
std::string VersionText(int v);

}  // namespace quill
