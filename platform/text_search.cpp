#include "platform/platform_helpers.h"

#include <cstdlib>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"

namespace quill {

namespace {
// The longest folder path the temporary-folder query has room for.
constexpr std::size_t kMaxTempPath = 255;
}  // namespace

std::int32_t LastPosition(const std::string& text, const std::string& needle) {
  if (needle.empty()) return 0;
  std::int32_t result = 0;
  for (;;) {
    const auto p = text.find(needle, static_cast<std::size_t>(result));
    if (p == std::string::npos) return result;
    result = static_cast<std::int32_t>(p) + 1;
  }
}

bool IsExistingFolder(const std::string& path) {
  if (ListMatching(path, ListingFilter{.hidden = true, .system = true, .directories = true}).empty()) return false;
  try {
    return GetFileFacts(path).isDirectory;
  } catch (const QuillError&) {
    return false;  // vanished between the listing and the look
  }
}

std::string TempFolderPath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = tmp && *tmp ? tmp : "/tmp";
  path = WithTrailingSlash(path);
  return path.size() > kMaxTempPath ? std::string() : path;
}

void DeleteQuietly(const std::string& path) {
  const std::string_view name = SplitPath(path).name;
  if (name.find_first_of("*?") == std::string::npos) {
    fs().Unlink(path.c_str());
    return;
  }
  const std::string folder = path.substr(0, path.size() - name.size());
  for (const auto& match : ListMatching(path, ListingFilter{})) fs().Unlink((folder + match).c_str());
}

}  // namespace quill
