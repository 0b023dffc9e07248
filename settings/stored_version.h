#pragma once
// Version numbers as the store keeps them: the version x 100 in decimal text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "settings/settings_store.h"

namespace quill {

// The stored version of application (default "0"); nullopt when the stored
// text is not a number, which the start-up steps treat as damaged.
std::optional<int> ReadStoredVersion(SettingsStore& store, const std::string& application,
                                     const std::string& key = kVersionKey);

// The lock of the start-up conversions, a file beside the store: held from
// the reading of the version after the user's answer until the version is
// written, so that two programs started together never convert twice.
// Waits while another program holds it.
Fd LockConversions(const SettingsStore& store);

// v / 100 with two decimals: 165 -> "1.65", 200 -> "2.00".
std::string VersionText(int v);

// What --version prints: "Quillrun 2.10 (Quillsweep)" and a newline.
std::string VersionLine(std::string_view program);

}  // namespace quill
