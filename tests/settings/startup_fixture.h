#pragma once
// A program directory, a settings store and a scripted user for the start-up
// steps, with a fixed clock and a fixed temporary-files folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/packed_record.h"
#include "settings/app_context.h"
#include "settings/settings_store.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace quill::testing {

using Rows = std::vector<std::tuple<std::string, std::string, std::string, std::string>>;

// Every row of the store in rowid order, read past the store's own code.
inline Rows DumpStore(const std::string& path) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT application, section, key, value FROM settings ORDER BY rowid", -1, &st,
                       nullptr);
    auto text = [&](int i) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                         static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) rows.emplace_back(text(0), text(1), text(2), text(3));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

// Message boxes as the scripted user saw them: Q for a Yes/No question.
inline std::vector<std::string> Seen(const ScriptedInteraction& ui) {
  std::vector<std::string> out;
  for (const auto& s : ui.shown()) out.push_back((s.kind == ScriptedInteraction::Shown::Question ? "Q " : "") + s.text);
  return out;
}

class StartupFixture : public ::testing::Test {
 protected:
  StartupFixture() {
    if (const char* v = std::getenv("TMPDIR")) savedTmp_ = v;
    // Folders the test makes for itself land here too, so it must exist.
    MakeDirs(tempFolder);
    setenv("TMPDIR", tempFolder.c_str(), 1);
    SetClock(&clock_);
  }
  ~StartupFixture() override {
    SetClock(nullptr);
    if (savedTmp_) setenv("TMPDIR", savedTmp_->c_str(), 1);
    else unsetenv("TMPDIR");
  }


  void Seed(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value) {
    store.WriteSetting(application, section, key, value);
  }
  std::string Get(const std::string& application, const std::string& section, const std::string& key) {
    return store.ReadSetting(application, section, key, "<none>");
  }
  std::string File(const std::string& name) const { return program / name; }

  ManualClock clock_{1'800'000'000};
  std::optional<std::string> savedTmp_;
  TempDir program;
  TempDir config;
  // The temporary-files folder that TempFolderPath reports during the test.
  std::string tempFolder = config / "tmp";
  std::string storePath = config / "quillsweep/settings.sqlite3";
  SettingsStore store{storePath};
  ScriptedInteraction ui;
  AppContext ctx{program.path(), store, ui};
};

}  // namespace quill::testing
