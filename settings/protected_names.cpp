/*
 * Reads and replaces one section of the settings store as an ordered list of names with reasons; a
 * missing section reads as an empty list.
 */
#include "settings/protected_names.h"

#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace quill {

std::vector<std::string> ReadProtectedNames(SettingsStore& store) {
  std::vector<std::string> names;
  for (auto& pair : ReadProtectedNameReasons(store)) names.push_back(std::move(pair.first));
  return names;
}

SettingPairs ReadProtectedNameReasons(SettingsStore& store) {
  return store.ReadSection(kAppName, kProtectedNamesSection).value_or(SettingPairs{});
}

void WriteProtectedNames(SettingsStore& store, const SettingPairs& names) {
  // Writing first makes the section exist, whatever it held, before it goes.
  store.WriteSetting(kAppName, kProtectedNamesSection, "Temporary", "Temporary");
  // A row that stayed would keep its old place when written again; with all gone, the order of
  // names becomes the order read back.
  store.RemoveSection(kAppName, kProtectedNamesSection);
  for (const auto& [name, reason] : names) store.WriteSetting(kAppName, kProtectedNamesSection, name, reason);
}

}  // namespace quill
