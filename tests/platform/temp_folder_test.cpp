/*
 * Checks the folder path made from TMPDIR, setting the variable row by row while a guard object
 * puts the caller's value back at the end.
 */
#include "platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quill {
namespace {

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
  // Empty when TMPDIR was not set, so the destructor unsets it instead of leaving an empty value.
  std::optional<std::string> saved_;
};

TEST(TempFolderPath, EndsInASeparatorAndIsEmptyWhenTooLong) {
  TmpDirVariable keep;
  // 1 + 253 + 1 bytes. The last row has 255 before its separator, so it would need 256.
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

}  // namespace
}  // namespace quill
