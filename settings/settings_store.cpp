#include "settings/settings_store.h"

#include <sqlite3.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

// Names reach the store as a NUL-terminated store would see them.
std::string CutAtNul(const std::string& name) { return name.substr(0, name.find('\0')); }

[[noreturn]] void ThrowSettings(const std::string& path, const Message& reason) {
  throw QuillError(ErrorKind::Settings, Lines({Message(MessageId::SettingsUnusable, path), reason}));
}

// Why SQLite could not open the store; without a handle it had no memory for one.
Message SqliteReason(sqlite3* db) {
  return db ? Message::Data(sqlite3_errmsg(db)) : Message(MessageId::OutOfMemory);
}

// The file: URI of path read as a file that never changes: no lock, no side file.
std::string ImmutableUri(const std::string& path) {
  // An empty authority, so that a path starting with "//" names no host.
  const std::string uri = path.starts_with('/') ? "file://" : "file:";
  const auto kept = [](unsigned char c) { return c != '%' && c != '?' && c != '#' && c >= 0x20 && c != 0x7f; };
  return uri + PercentEncoded(path, kept) + "?immutable=1";
}

// mkdir -p of the folder that holds path.
void MakeParentFolders(const std::string& path) {
  const PathParts parts = SplitPath(path);
  if (!parts.hasFolder || parts.folder == "/") return;
  const std::string folder(parts.folder);
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    const std::string prefix = folder.substr(0, pos);
    if (fs().Mkdir(prefix.c_str(), 0700) < 0 && errno != EEXIST)
      ThrowSettings(path, Message(MessageId::FolderNotCreated, prefix, ErrorText(errno)));
  }
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& path, const char* sql) : db_(db), path_(path) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
      Fail();
    return *this;
  }
  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail();
  }
  std::string Column(int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
  }

 private:
  [[noreturn]] void Fail() { ThrowSettings(path_, Message::Data(sqlite3_errmsg(db_))); }

  sqlite3* db_;
  const std::string& path_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const std::string& path, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string reason = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    ThrowSettings(path, Message::Data(reason));
  }
}

// One BEGIN IMMEDIATE transaction: the write lock is taken up front (waiting
// out the busy timeout), so a read-modify-write never fails half-way on a lock.
class WriteTransaction {
 public:
  // Inside a caller's transaction (InTransaction) this joins it.
  WriteTransaction(sqlite3* db, const std::string& path)
      : db_(db), path_(path), outer_(sqlite3_get_autocommit(db) != 0) {
    if (outer_) Exec(db_, path_, "BEGIN IMMEDIATE");
  }
  ~WriteTransaction() {
    if (outer_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    if (outer_) Exec(db_, path_, "COMMIT");
    done_ = true;
  }

 private:
  sqlite3* db_;
  const std::string& path_;
  bool outer_;
  bool done_ = false;
};

// Anything at path, a link included.
bool Present(const std::string& path) {
  struct stat st;
  return fs().Lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

std::string SettingsStore::DefaultPath() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : "";
    }
    base = std::string(home) + "/.config";
  }
  return std::string(WithoutTrailingSlashes(base)) + "/quillsweep/settings.sqlite3";
}

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS settings(application TEXT NOT NULL COLLATE NOCASE, "
    "section TEXT NOT NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE, "
    "value TEXT NOT NULL, PRIMARY KEY(application, section, key))";

void SettingsStore::OpenReadOnly() {
  auto open = [&](const std::string& name, int flags) {
    if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const Message reason = SqliteReason(db_);
      sqlite3_close(db_);
      db_ = nullptr;
      ThrowSettings(path_, reason);
    }
  };
  bool present = Present(path_);
  if (present) {
    // A WAL store read through SQLITE_OPEN_READONLY gets a -wal and a -shm that
    // stay behind. Opened for writing instead (query_only keeps it from writing),
    // the last connection to close removes what SQLite made. Side files already
    // there belong to another program's connection, or to one that ended
    // without closing, whose -wal may hold settings: those are read as they
    // stand and left alone.
    const bool sideFiles = Present(path_ + "-wal") || Present(path_ + "-shm") || Present(path_ + "-journal");
    open(path_, sideFiles ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!sideFiles && sqlite3_db_readonly(db_, "main") == 1) {
      // A store that may not be written would get its side files all the same.
      // Nobody writes it meanwhile, so it is read as the unchanging file it is.
      sqlite3_close(db_);
      db_ = nullptr;
      open(ImmutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
    sqlite3_busy_timeout(db_, static_cast<int>(kLockWaitMs));
    try {
      Exec(db_, path_, "PRAGMA query_only = ON");
      Statement query(db_, path_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'");
      present = query.Step() && query.Column(0) != "0";
    } catch (...) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
    if (present) return;
    sqlite3_close(db_);
    db_ = nullptr;
  }
  // Nothing stored yet: an empty table in memory reads as the defaults.
  open(":memory:", SQLITE_OPEN_READWRITE);
  Exec(db_, path_, kCreateTable);
}

SettingsStore::SettingsStore(const std::string& path, StoreAccess access) : path_(path) {
  if (access == StoreAccess::ReadOnly) {
    OpenReadOnly();
    return;
  }
  MakeParentFolders(path_);
  // No SQLITE_OPEN_CREATE surprises: a file that exists is opened as it is and
  // never replaced; a missing one becomes a new, empty database.
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const Message reason = SqliteReason(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    ThrowSettings(path_, reason);
  }
  try {
    sqlite3_busy_timeout(db_, static_cast<int>(kLockWaitMs));
    // Reading the schema first makes a file that is not a database fail here,
    // before anything could be written to it.
    Exec(db_, path_, "SELECT count(*) FROM sqlite_master");
    Exec(db_, path_, "PRAGMA journal_mode=WAL");
    WriteTransaction tx(db_, path_);
    Exec(db_, path_, kCreateTable);
    tx.Commit();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SettingsStore::~SettingsStore() { sqlite3_close(db_); }

std::string SettingsStore::ReadSetting(const std::string& application, const std::string& section,
                                       const std::string& key, const std::string& defaultValue) {
  Statement st(db_, path_, "SELECT value FROM settings WHERE application = ?1 AND section = ?2 AND key = ?3");
  st.Bind(1, CutAtNul(application)).Bind(2, CutAtNul(section)).Bind(3, CutAtNul(key));
  return st.Step() ? st.Column(0) : defaultValue;
}

void SettingsStore::WriteSetting(const std::string& application, const std::string& section,
                                 const std::string& key, const std::string& value) {
  WriteTransaction tx(db_, path_);
  {
    // The upsert keeps the row (and its rowid), so the key keeps its place in ReadSection.
    Statement st(db_, path_,
                 "INSERT INTO settings(application, section, key, value) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(application, section, key) DO UPDATE SET value = excluded.value");
    st.Bind(1, CutAtNul(application)).Bind(2, CutAtNul(section)).Bind(3, CutAtNul(key)).Bind(4, value);
    st.Step();
  }
  tx.Commit();
}

std::optional<SettingPairs> SettingsStore::ReadSection(const std::string& application, const std::string& section) {
  Statement st(db_, path_,
               "SELECT key, value FROM settings WHERE application = ?1 AND section = ?2 ORDER BY rowid");
  st.Bind(1, CutAtNul(application)).Bind(2, CutAtNul(section));
  SettingPairs pairs;
  while (st.Step()) pairs.emplace_back(st.Column(0), st.Column(1));
  if (pairs.empty()) return std::nullopt;
  return pairs;
}

void SettingsStore::RemoveSection(const std::string& application, const std::string& section) {
  WriteTransaction tx(db_, path_);
  {
    Statement st(db_, path_, "DELETE FROM settings WHERE application = ?1 AND section = ?2");
    st.Bind(1, CutAtNul(application)).Bind(2, CutAtNul(section));
    st.Step();
  }
  tx.Commit();
}

void SettingsStore::RemoveApplication(const std::string& application) {
  WriteTransaction tx(db_, path_);
  {
    Statement st(db_, path_, "DELETE FROM settings WHERE application = ?1");
    st.Bind(1, CutAtNul(application));
    st.Step();
  }
  tx.Commit();
}

void SettingsStore::InTransaction(const std::function<void()>& work) {
  WriteTransaction tx(db_, path_);
  work();
  tx.Commit();
}

std::optional<int> ParseStoredInt(const std::string& text) {
  // Blanks around the number: ASCII spaces and tabs, and the ideographic space.
  const std::string_view number = TrimBlanks(text, kTabBlank | kIdeographicBlank);
  std::size_t begin = static_cast<std::size_t>(number.data() - text.data());
  const std::size_t end = begin + number.size();
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) negative = text[begin++] == '-';
  if (begin == end) return std::nullopt;
  long long value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace quill
