/*
 * Tests the settings store, an SQLite file of values addressed by application, section and key,
 * and the helpers for its path and its stored numbers. The first tests write and read through one
 * store: names match without regard to case, sections keep their order, values keep their bytes.
 * Later ones bring in a second party, such as a raw SQLite connection or a forked process, to
 * check what others see, that concurrent updates are not lost and that a read-only user leaves no
 * files behind.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/errors.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::TempDir;

// The folders config/quillsweep do not exist when a test begins, so opening the store has to
// create them along with the file. Since path is built from dir, dir must be declared first.
class SettingsStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "config/quillsweep/settings.sqlite3";
};

TEST_F(SettingsStoreTest, ReadSettingGivesTheDefaultForAnythingMissing) {
  SettingsStore store(path);
  store.WriteSetting("Quillsweep", "System", "Left", "10");
  struct Row {
    const char* name;
    const char* application;
    const char* section;
    const char* key;
    const char* expected;
  };
  // The default, 6, differs from the stored 10, so each row shows whether the value or the
  // fallback was returned.
  const Row rows[] = {
      {"stored value", "Quillsweep", "System", "Left", "10"},
      {"missing key", "Quillsweep", "System", "Top", "6"},
      {"missing section", "Quillsweep", "Other", "Left", "6"},
      {"missing application", "Halloquist", "System", "Left", "6"},
      {"names in another case", "QUILLSWEEP", "system", "lEFT", "10"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(store.ReadSetting(row.application, row.section, row.key, "6"), row.expected) << row.name;
}

TEST_F(SettingsStoreTest, WritingInAnotherCaseReplacesTheValueAndKeepsTheFirstSpelling) {
  SettingsStore store(path);
  store.WriteSetting("Quillsweep", "NonFilenames", "Setup.EXE", "one");
  store.WriteSetting("quillsweep", "NONFILENAMES", "setup.exe", "two");
  auto pairs = store.ReadSection("Quillsweep", "NonFilenames");
  ASSERT_TRUE(pairs);
  // One pair and not two: the second write found the first entry despite its different case,
  // changed the value and left the key as Setup.EXE.
  EXPECT_EQ(*pairs, (SettingPairs{{"Setup.EXE", "two"}}));
}

TEST_F(SettingsStoreTest, VersionKeyIsTheEmptyKeyAndDistinctFromVersion) {
  {
    SettingsStore store(path);
    store.WriteSetting("Quillsweep", "System", "Version", "165");
    store.WriteSetting("Quillsweep", "System", kVersionKey, "210");
    EXPECT_EQ(store.ReadSetting("Quillsweep", "System", "Version", "0"), "165");
    EXPECT_EQ(store.ReadSetting("Quillsweep", "System", kVersionKey, "0"), "210");
    // A name is cut at its first NUL, as a NUL-terminated store would see it.
    EXPECT_EQ(store.ReadSetting("Quillsweep", "System", std::string("\0tail", 5), "0"), "210");
    EXPECT_EQ(store.ReadSetting("Quillsweep", "System", "", "0"), "210");
  }
  // Other tools see the version under key ''.
  sqlite3* db = nullptr;
  // Reads the file through plain SQLite once the store above has closed, so the check does not
  // depend on the store's own way of looking up names.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ''", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "210");
  // A second row would mean that the differently written lookups had been stored as separate
  // entries.
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(SettingsStoreTest, ReadSectionKeepsFirstCreationOrder) {
  SettingsStore store(path);
  store.WriteSetting("Quillsweep", "Folders", "/b", "1");
  store.WriteSetting("Quillsweep", "Folders", "/a", "2");
  store.WriteSetting("Quillsweep", "Other", "/x", "x");
  store.WriteSetting("Quillsweep", "Folders", "/c", "3");
  // Matches /b, so the value changes while the entry keeps its first place and its lower-case
  // spelling.
  store.WriteSetting("Quillsweep", "Folders", "/B", "changed");
  auto pairs = store.ReadSection("Quillsweep", "Folders");
  ASSERT_TRUE(pairs);
  EXPECT_EQ(*pairs, (SettingPairs{{"/b", "changed"}, {"/a", "2"}, {"/c", "3"}}));

  EXPECT_FALSE(store.ReadSection("Quillsweep", "Missing"));
  store.RemoveSection("Quillsweep", "Missing");  // changes nothing
  store.RemoveSection("QUILLSWEEP", "folders");
  EXPECT_FALSE(store.ReadSection("Quillsweep", "Folders"));
  // Removing a section must not touch its neighbours in the same application.
  EXPECT_EQ(store.ReadSetting("Quillsweep", "Other", "/x", "-"), "x");
}

TEST_F(SettingsStoreTest, RemoveApplicationLeavesOtherApplications) {
  SettingsStore store(path);
  store.WriteSetting("Ombrevane", "System", "Version", "165");
  store.WriteSetting("Ombrevane", "Folders", "/tmp", "\"*.tmp\";");
  store.WriteSetting("Quillsweep", "System", "Left", "4");
  store.RemoveApplication("ombrevane");
  EXPECT_EQ(store.ReadSetting("Ombrevane", "System", "Version", "0"), "0");
  EXPECT_FALSE(store.ReadSection("Ombrevane", "Folders"));
  EXPECT_EQ(store.ReadSetting("Quillsweep", "System", "Left", "-"), "4");
}

TEST_F(SettingsStoreTest, ValuesKeepTheirBytes) {
  SettingsStore store(path);
  // Holds a full-width character, both kinds of quotes, a line break and a piece of SQL. It comes
  // back unchanged only if the store passes it as data; pasted into a statement, the single quote
  // would end the literal early.
  const std::string value = "\"＊.tmp\"+\"a'b\";\r\n'); DROP TABLE settings; --";
  store.WriteSetting("Quillsweep", "Folders", "/home/ユーザー/一時", value);
  EXPECT_EQ(store.ReadSetting("Quillsweep", "Folders", "/home/ユーザー/一時", ""), value);
}

TEST_F(SettingsStoreTest, AnUnusableFileRaisesASettingsErrorAndIsLeftAlone) {
  // Does not begin with the header of an SQLite file, so SQLite rejects it once it reads the first
  // page.
  const std::string junk = "this is not a database, but a user's precious text file\n" + std::string(4096, 'x');
  testing::WriteFile(path, junk);
  try {
    SettingsStore store(path);
    FAIL() << "opened a file that is not a database";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Settings);
    // The message has to name the file, as the user needs to know which one is unusable.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // The store must notice the problem before it writes anything: no new header, no switch of the
  // journal mode and no -wal file beside the text.
  EXPECT_EQ(testing::ReadFile(path), junk);
  EXPECT_FALSE(testing::Exists(path + "-wal"));

  // A folder in the store's place cannot be opened either.
  const std::string folderPath = dir / "folder.sqlite3";
  testing::MakeDirs(folderPath);
  // The braces matter. With parentheses the statement would declare a variable called folderPath
  // instead of opening a store.
  EXPECT_THROW(SettingsStore{folderPath}, QuillError);
}

TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  { SettingsStore store(path); }
  constexpr int kRounds = 150;
  auto work = [&](const std::string& own) {
    SettingsStore store(path);
    for (int i = 0; i < kRounds; ++i) {
      // Reading and writing back must be one step. Without the transaction both processes could
      // read 7 and both write 8, and one update would be lost.
      store.InTransaction([&] {
        const int n = *ParseStoredInt(store.ReadSetting("Test", "Shared", "Counter", "0"));
        store.WriteSetting("Test", "Shared", "Counter", std::to_string(n + 1));
      });
      // A single write outside any transaction has to get through as well while the other process
      // holds the lock.
      store.WriteSetting("Test", own, std::to_string(i), "v");
    }
  };
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // No store is open at this point, and each child opens its own inside work. An SQLite
    // connection must not be carried over a fork.
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      int code = 0;
      try {
        work("Own" + std::to_string(c));
      } catch (...) {
        // An exception must not travel on into the child's copy of the test program; it is turned
        // into an exit code that the parent checks.
        code = 1;
      }
      // Leaves without the exit handlers and destructors of the copied test process, which would
      // otherwise remove the shared temporary folder or report results twice.
      _exit(code);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer raised an error";
  }
  SettingsStore store(path);
  // Two processes with 150 rounds each must bring the counter to exactly 300; any smaller number
  // is a lost update.
  EXPECT_EQ(store.ReadSetting("Test", "Shared", "Counter", "0"), std::to_string(2 * kRounds));
  for (const char* own : {"Own0", "Own1"}) {
    auto pairs = store.ReadSection("Test", own);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->size(), static_cast<std::size_t>(kRounds));
  }
}

TEST_F(SettingsStoreTest, ATransactionThatThrowsWritesNothing) {
  SettingsStore store(path);
  // The exception reaches the caller with its own type, not wrapped in a store error, and the
  // write made before it is rolled back.
  EXPECT_THROW(store.InTransaction([&] {
    store.WriteSetting("Quillsweep", "System", "Left", "50");
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(store.ReadSetting("Quillsweep", "System", "Left", "4"), "4");
}

// What a reader finds beside the store, and leaves there.
struct ReaderCase : quilltest::NamedRow {
  bool openElsewhere;    // another program's connection holds the store (and its -wal and -shm)
  bool writeProtected;   // chattr +i: no one may write it, root included
};

// Lists the names beside the store, so that a -wal or -shm file left by a reader shows up. A set
// makes the comparison independent of the order in which the directory is read.
std::set<std::string> FolderOf(const std::string& path) {
  std::set<std::string> names;
  const std::string folder = path.substr(0, path.rfind('/'));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class ReadOnlyStore : public SettingsStoreTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReadOnlyStore, ReadsTheLatestSettingsAndLeavesNothingBehind) {
  const ReaderCase& c = GetParam();
  SettingsStore(path).WriteSetting("Quillsweep", "System", "Left", "10");  // closed: the WAL store alone
  sqlite3* other = nullptr;
  if (c.openElsewhere) {
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Committed into the -wal, which the open connection keeps from the store file.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE settings SET value = '20'", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // Setting the flag needs special rights and a file system that supports it, so the row is
  // skipped where that fails. No row combines it with an open connection, so nothing is left open
  // by the skip.
  if (c.writeProtected && !testing::SetImmutable(path, true)) GTEST_SKIP() << "chattr +i is not supported here";
  // Taken after the preparation: when another program has the store open, its -wal and -shm belong
  // to the expected content and must still be there afterwards.
  const std::set<std::string> before = FolderOf(path);

  std::string read;
  {
    SettingsStore store(path, StoreAccess::ReadOnly);
    read = store.ReadSetting("Quillsweep", "System", "Left", "");
    EXPECT_THROW(store.WriteSetting("Quillsweep", "System", "Left", "30"), QuillError);
  }
  // The flag is lifted before the checks, because an immutable file would keep the temporary
  // folder from being removed.
  if (c.writeProtected) testing::SetImmutable(path, false);
  EXPECT_EQ(FolderOf(path), before);
  // A reader that looked at the main file alone would return 10 in the second case, since the 20
  // is still in the -wal.
  EXPECT_EQ(read, c.openElsewhere ? "20" : "10");
  if (other) {
    // The other program's files were left alone: its connection goes on.
    EXPECT_EQ(sqlite3_exec(other, "UPDATE settings SET value = '21'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(SettingsStore(path).ReadSetting("Quillsweep", "System", "Left", ""), "21");
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadOnlyStore,
                         ::testing::Values(ReaderCase{{"AWalStoreNobodyHasOpen"}, false, false},
                                           ReaderCase{{"AStoreAnotherProgramHasOpen"}, true, false},
                                           ReaderCase{{"AStoreNobodyMayWrite"}, false, true}),
                         quilltest::RowName());

TEST(SettingsStorePath, FollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copies the text, because the pointer from getenv may no longer be valid once the variable is
  // changed.
  const std::string keep = saved ? saved : "";
  // The slash at the end must not appear twice in the resulting path.
  setenv("XDG_CONFIG_HOME", "/somewhere/config/", 1);
  EXPECT_EQ(SettingsStore::DefaultPath(), "/somewhere/config/quillsweep/settings.sqlite3");
  const char* home = std::getenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  if (home && *home) {
    EXPECT_EQ(SettingsStore::DefaultPath(), std::string(home) + "/.config/quillsweep/settings.sqlite3");
  }
  // Nothing to do if the variable was unset before, as it was removed above.
  if (saved) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
}

TEST(ParseStoredInt, ReadsDecimalIntegersOnly) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<int> expected;
  };
  // Blanks around the number are allowed, including the full-width kind, but not inside it. The
  // limits are those of a 32-bit int: 2147483647 is read and one more gives nothing instead of
  // wrapping. The smallest value is written as -2147483647 - 1 because 2147483648 itself does not
  // fit an int.
  const Row rows[] = {
      {"plain", "210", 210},
      {"zero", "0", 0},
      {"negative", "-5", -5},
      {"plus sign", "+165", 165},
      {"blanks around", "  165 ", 165},
      {"ideographic spaces", "\xE3\x80\x80" "165" "\xE3\x80\x80", 165},
      {"largest", "2147483647", 2147483647},
      {"smallest", "-2147483648", -2147483647 - 1},
      {"too large", "2147483648", std::nullopt},
      {"very long", "99999999999999999999999", std::nullopt},
      {"empty", "", std::nullopt},
      {"sign only", "-", std::nullopt},
      {"decimal point", "1.65", std::nullopt},
      {"letters", "abc", std::nullopt},
      {"digits then letters", "210x", std::nullopt},
      {"inner blank", "2 10", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseStoredInt(row.text), row.expected) << row.name;
}

}  // namespace
}  // namespace quill
