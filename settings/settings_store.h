#pragma once
// The per-user settings store: application -> section -> key -> value, all
// text, names compared without regard to case. One SQLite database with one
// table that other tools read and seed directly:
//   settings(application, section, key, value), key '' is the version key.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_keys.h"

struct sqlite3;

namespace quill {

constexpr int kCurrentVersion = 210;

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

// ReadOnly never creates, converts or writes anything on disk (for a dry
// run): a missing store reads as an empty one, and every write fails.
enum class StoreAccess { ReadWrite, ReadOnly };

class SettingsStore {
 public:
  // $XDG_CONFIG_HOME/quillsweep/settings.sqlite3 (~/.config/... when unset).
  static std::string DefaultPath();

  // Opens (creating the folder and database when missing) with WAL and a busy
  // timeout. A file that is not a usable database raises a Settings error
  // with a clear text; the file is left as it was.
  explicit SettingsStore(const std::string& path, StoreAccess access = StoreAccess::ReadWrite);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  std::string ReadSetting(const std::string& application, const std::string& section,
                          const std::string& key, const std::string& defaultValue);
  void WriteSetting(const std::string& application, const std::string& section,
                    const std::string& key, const std::string& value);
  // In the order keys were first created; nullopt for a missing or empty section.
  std::optional<SettingPairs> ReadSection(const std::string& application, const std::string& section);
  void RemoveSection(const std::string& application, const std::string& section);
  void RemoveApplication(const std::string& application);
  // Runs work (reads and writes of this store) as one BEGIN IMMEDIATE
  // transaction, so that a read-modify-write loses no concurrent update.
  // Rolled back when work throws.
  void InTransaction(const std::function<void()>& work);

  const std::string& path() const { return path_; }

 private:
  void OpenReadOnly();

  std::string path_;
  sqlite3* db_ = nullptr;
};

// A stored number read as a 32-bit integer: nullopt when the text is not a
// decimal integer (with optional sign and surrounding blanks) or does not fit.
std::optional<int> ParseStoredInt(const std::string& text);

}  // namespace quill
