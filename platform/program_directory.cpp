#include "platform/program_directory.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_system.h"

namespace quill {

std::string ProgramDirectory() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = fs().ReadLink("/proc/self/exe", target.data(), target.size());
    if (n < 0) ThrowPlatformError(errno);
    // readlink truncates silently: a full buffer may have lost the tail.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  const PathParts parts = SplitPath(target);
  if (!parts.hasFolder) ThrowPlatformError(ENOENT);
  return std::string(parts.folder);
}

}  // namespace quill
