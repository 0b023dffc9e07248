#include "platform/platform_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::Exists;
using testing::TempDir;
using testing::WriteFile;

TEST(LastPosition, FindsTheLastPossiblyOverlappingOccurrence) {
  struct Row {
    const char* name;
    std::string text, needle;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"separator in a path", "a/b/c", "/", 4},
      {"none", "abc", "/", 0},
      {"overlapping", "aaa", "aa", 2},
      {"at the start only", "/abc", "/", 1},
      {"at the end", "abc/", "/", 4},
      {"case counts", "a.TXT.txt", ".TXT", 2},
      {"empty text", "", "/", 0},
      {"multibyte text counts bytes", "一時/a", "/", 7},
  };
  for (const auto& row : rows) EXPECT_EQ(LastPosition(row.text, row.needle), row.expected) << row.name;
}

TEST(IsExistingFolder, IsTrueOnlyForRealDirectories) {
  TempDir dir;
  WriteFile(dir / "file.txt", "x");
  testing::MakeDirs(dir / ".hidden");
  testing::MakeDirs(dir / "Plain");
  ASSERT_EQ(symlink((dir / "Plain").c_str(), (dir / "link").c_str()), 0);
  struct Row {
    const char* name;
    std::string path;
    bool expected;
  };
  const Row rows[] = {
      {"plain folder", dir / "Plain", true},
      {"hidden folder", dir / ".hidden", true},
      {"root", "/", true},
      {"existing file", dir / "file.txt", false},
      {"missing path", dir / "missing", false},
      {"link to a folder", dir / "link", false},
      {"wildcard", dir / "P*", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsExistingFolder(row.path), row.expected) << row.name;
}

class TmpDirVariable {
 public:
  TmpDirVariable() {
    const char* v = std::getenv("TMPDIR");
    if (v) saved_ = v;
  }
  ~TmpDirVariable() {
    if (saved_) setenv("TMPDIR", saved_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(TempFolderPath, EndsInASeparatorAndIsEmptyWhenTooLong) {
  TmpDirVariable keep;
  const std::string longest = "/" + std::string(253, 'x') + "/";  // 255 bytes
  struct Row {
    const char* name;
    std::optional<std::string> variable;
    std::string expected;
  };
  const Row rows[] = {
      {"unset", std::nullopt, "/tmp/"},
      {"empty", "", "/tmp/"},
      {"without separator", "/var/tmp", "/var/tmp/"},
      {"with separator", "/var/tmp/", "/var/tmp/"},
      {"longest that fits", longest.substr(0, 254), longest},
      {"one byte too long", "/" + std::string(254, 'x'), ""},
  };
  for (const auto& row : rows) {
    if (row.variable) setenv("TMPDIR", row.variable->c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(TempFolderPath(), row.expected) << row.name;
  }
}

TEST(DeleteQuietly, DeletesOneFileOrEveryMatchingFile) {
  struct Row {
    const char* name;
    std::string target;  // relative to the folder
    std::vector<std::string> gone, kept;
  };
  const Row rows[] = {
      {"one file", "a.tmp", {"a.tmp"}, {"B.TMP", "c.bak", "sub", ".h.tmp", "link.tmp"}},
      {"missing file", "missing.tmp", {}, {"a.tmp", "B.TMP", "c.bak"}},
      {"wildcard, any case", "*.tmp", {"a.tmp", "B.TMP", "link.tmp"}, {"c.bak", "sub", "sub/inner.tmp", ".h.tmp"}},
      {"question mark", "?.bak", {"c.bak"}, {"a.tmp", "B.TMP"}},
      {"a folder is not a file", "sub", {}, {"sub", "sub/inner.tmp"}},
      {"missing folder", "nowhere/*.tmp", {}, {"a.tmp"}},
  };
  for (const auto& row : rows) {
    TempDir dir;
    for (const char* name : {"a.tmp", "B.TMP", "c.bak", "sub/inner.tmp", ".h.tmp", "target/kept.txt"})
      WriteFile(dir / name, "x");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link.tmp").c_str()), 0);
    DeleteQuietly(dir / row.target);
    for (const auto& name : row.gone) EXPECT_FALSE(Exists(dir / name)) << row.name << ": " << name;
    for (const auto& name : row.kept) EXPECT_TRUE(Exists(dir / name)) << row.name << ": " << name;
    EXPECT_TRUE(Exists(dir / "target/kept.txt")) << row.name << ": a link's target is never touched";
  }
}

TEST(DeleteQuietly, IgnoresFailuresAndGoesOnWithTheOtherFiles) {
  TempDir dir;
  for (const char* name : {"a.tmp", "b.tmp", "c.tmp"}) WriteFile(dir / name, "x");
  testing::FaultInjectingFileSystem faulty;
  faulty.FailNth(FsCall::Unlink, 1, EBUSY);
  {
    testing::ScopedFileSystem use(faulty);
    DeleteQuietly(dir / "*.tmp");
  }
  EXPECT_TRUE(Exists(dir / "a.tmp"));
  EXPECT_FALSE(Exists(dir / "b.tmp"));
  EXPECT_FALSE(Exists(dir / "c.tmp"));
}

}  // namespace
}  // namespace quill
