#include "platform/safe_tree.h"

#include <cerrno>
#include <vector>

namespace quill {

namespace {

// Directories below the root are opened only by name from their parent and never through a link.
constexpr int kComponentFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW;

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The components of path below root; false when path is not strictly below it
// or holds a "." or ".." component, or a NUL byte (the system call would see
// only the name before it).
bool ComponentsBelow(const std::string& root, const std::string& path, std::vector<std::string>& parts) {
  if (path.find('\0') != std::string::npos) return false;
  const std::string trimmed = WithoutTrailingSlashes(path);
  std::size_t start;
  if (root == "/") {
    if (trimmed.empty() || trimmed[0] != '/') return false;
    start = 1;
  } else {
    if (trimmed.size() <= root.size() + 1 || trimmed.compare(0, root.size(), root) != 0 ||
        trimmed[root.size()] != '/')
      return false;
    start = root.size() + 1;
  }
  parts.clear();
  while (start <= trimmed.size()) {
    auto end = trimmed.find('/', start);
    if (end == std::string::npos) end = trimmed.size();
    if (end > start) {  // doubled slashes name nothing
      std::string part = trimmed.substr(start, end - start);
      if (part == "." || part == "..") return false;
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  return !parts.empty();
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

}  // namespace

SafeTree::SafeTree(std::string root) : root_(WithoutTrailingSlashes(root.empty() ? "/" : std::move(root))) {}

int SafeTree::OpenParent(const std::string& path, std::string& leaf) {
  std::vector<std::string> parts;
  if (!ComponentsBelow(root_, path, parts)) return -EACCES;
  leaf = parts.back();
  parts.pop_back();

  if (!rootFd_.valid()) {
    // The root's own path is the user's choice and may pass through links.
    const int fd = fs().Open(root_.c_str(), O_PATH | O_DIRECTORY);
    if (fd < 0) return -errno;
    rootFd_ = Fd(fd);
  }
  if (parts.empty()) return rootFd_.get();

  const std::string relative = JoinParts(parts);
  if (cachedFd_.valid() && cachedDir_ == relative) return cachedFd_.get();

  cachedFd_ = Fd();
  cachedDir_.clear();
  // Walk down one component at a time, holding at most two descriptors.
  Fd current;
  for (const auto& part : parts) {
    const int parent = current.valid() ? current.get() : rootFd_.get();
    const int next = fs().OpenAt(parent, part.c_str(), kComponentFlags);
    if (next < 0) return -errno;  // a link or a file where a folder was expected: ENOTDIR or ELOOP
    current = Fd(next);
  }
  cachedFd_ = std::move(current);
  cachedDir_ = relative;
  return cachedFd_.get();
}

int SafeTree::DeleteFile(const std::string& path) {
  std::string leaf;
  const int parent = OpenParent(path, leaf);
  if (parent < 0) return -parent;
  return fs().UnlinkAt(parent, leaf.c_str(), 0) < 0 ? errno : 0;
}

int SafeTree::RemoveEmptyFolder(const std::string& path) {
  std::string leaf;
  const int parent = OpenParent(path, leaf);
  if (parent < 0) return -parent;
  if (fs().UnlinkAt(parent, leaf.c_str(), AT_REMOVEDIR) < 0) return errno;
  // The cached folder may have been the one removed, or have lain below it.
  std::vector<std::string> parts;
  ComponentsBelow(root_, path, parts);
  const std::string gone = JoinParts(parts);
  if (cachedDir_ == gone || cachedDir_.compare(0, gone.size() + 1, gone + "/") == 0) {
    cachedFd_ = Fd();
    cachedDir_.clear();
  }
  return 0;
}

}  // namespace quill
