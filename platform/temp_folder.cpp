#include "platform/temp_folder.h"

#include <cstdlib>

#include "platform/path_rules.h"

namespace quill {

namespace {
// The longest folder path the temporary-folder query has room for.
constexpr std::size_t kMaxTempPath = 255;
}  // namespace

std::string TempFolderPath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = tmp && *tmp ? tmp : "/tmp";
  path = WithTrailingSlash(path);
  return path.size() > kMaxTempPath ? std::string() : path;
}

}  // namespace quill
