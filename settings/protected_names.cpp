#include "settings/protected_names.h"

#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace quill {

std::vector<std::string> ReadProtectedNames(SettingsStore& store) {
  std::vector<std::string> names;
  if (auto pairs = store.ReadSection(kAppName, kProtectedNamesSection))
    for (auto& pair : *pairs) names.push_back(std::move(pair.first));
  return names;
}

}  // namespace quill
