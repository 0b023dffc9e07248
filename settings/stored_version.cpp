/*
 * Reads the stored version, opens the lock beside the store, and turns hundredfold version numbers
 * into text.
 */
#include "settings/stored_version.h"

#include <cstdio>
#include <cstdlib>

#include "platform/program_file.h"

namespace quill {

std::optional<int> ReadStoredVersion(SettingsStore& store, const std::string& application,
                                     const std::string& key) {
  return ParseStoredInt(store.ReadSetting(application, kSystemSection, key, "0"));
}

Fd LockConversions(const SettingsStore& store) { return HoldExclusiveLock(store.path() + ".lock"); }

std::string VersionText(int v) {
  const long long whole = v / 100;
  const long long hundredths = std::llabs(static_cast<long long>(v) % 100);
  char buffer[32];
  // The hundredths carry no sign, so a minus is written apart when the whole part is 0 and cannot
  // show it: -50 gives "-0.50", -150 gives "-1.50".
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", v < 0 && whole == 0 ? "-" : "", whole, hundredths);
  return buffer;
}

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + VersionText(kCurrentVersion) + " (Quillsweep)\n";
}

}  // namespace quill
