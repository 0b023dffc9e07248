#include "engine/subfolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_directory.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"

namespace quill {

namespace {

// A subfolder as its parent's listing saw it: the identity that opening it by
// path must find again, or something else (a link swapped in) stands there now.
struct Child {
  std::string path;
  dev_t device;
  ino_t inode;
};

// The subfolders of the folder open at fd, in listing order: real directories
// on the folder's own file system, not "." or "..". Takes over fd; the search
// is closed before the caller descends, so no descriptor stays open per level.
std::vector<Child> ChildFolders(int fd, const std::string& folderWithSlash) {
  struct stat self;
  if (fs().Fstat(fd, &self) < 0) {
    fs().Close(fd);
    return {};
  }
  DIR* dir = fs().FdOpenDir(fd);
  if (dir == nullptr) {
    const int err = errno;
    fs().Close(fd);
    ThrowPlatformError(err);
  }
  std::vector<std::pair<std::string, struct stat>> found;
  for (;;) {
    errno = 0;
    const struct dirent* entry = fs().ReadDir(dir);
    if (entry == nullptr) {
      const int err = errno;
      fs().CloseDir(dir);
      if (err != 0) ThrowPlatformError(err);
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    struct stat st;
    if (fs().FstatAt(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) < 0) continue;  // vanished
    if (!S_ISDIR(st.st_mode) || st.st_dev != self.st_dev) continue;  // a link, a file or a mount point
    found.emplace_back(std::string(name), st);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
  std::vector<Child> children;
  children.reserve(found.size());
  for (const auto& [name, st] : found) children.push_back(Child{folderWithSlash + name, st.st_dev, st.st_ino});
  return children;
}

// The folder's own path may pass through links: it is the user's choice.
std::vector<Child> RootChildren(const std::string& folder) {
  const std::string withSlash = WithTrailingSlash(folder);
  const int fd = fs().Open(withSlash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  return ChildFolders(fd, withSlash);
}

// A subfolder is opened without following a link and must still be the
// directory its parent listed; nullopt when a link or another folder was
// put in its place meanwhile (it is then neither listed nor descended into).
std::optional<std::vector<Child>> GrandChildren(const Child& child) {
  const int fd = fs().Open(child.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return std::nullopt;
    return std::vector<Child>{};  // gone or unreadable: listed, with nothing below it
  }
  struct stat st;
  if (fs().Fstat(fd, &st) < 0 || st.st_dev != child.device || st.st_ino != child.inode) {
    fs().Close(fd);
    return std::nullopt;
  }
  return ChildFolders(fd, child.path + "/");
}

}  // namespace

std::vector<std::string> ListSubfolders(const std::string& folder) {
  // An explicit stack instead of recursion, so a very deep tree cannot
  // exhaust the call stack. Each frame is a folder and its children still to visit.
  struct Frame {
    std::string path;
    std::vector<Child> children;
    std::size_t next = 0;
  };
  std::vector<std::string> found;
  std::vector<Frame> stack;
  stack.push_back(Frame{folder, RootChildren(folder)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      Child& child = top.children[top.next++];
      std::optional<std::vector<Child>> grandChildren = GrandChildren(child);
      if (!grandChildren) continue;
      stack.push_back(Frame{std::move(child.path), std::move(*grandChildren)});
      continue;
    }
    // All of a folder's subfolders are in; the folder itself follows them.
    if (stack.size() > 1) found.push_back(std::move(top.path));
    stack.pop_back();
  }
  return found;
}

void AddMatchingFiles(const std::string& folderWithSlash, const std::string& pattern, WorkingList& list) {
  const ListingFilter filter{.hidden = true, .system = true, .directories = false};
  // A pattern reaching into a subfolder ("sub/*.tmp") keeps that folder part in
  // its entries: a bare name would make Delete name a file of F itself.
  const auto slash = pattern.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  for (std::string& name : ListMatching(folderWithSlash + pattern, filter)) list.Append(prefix + name);
}

void CutEntryPrefix(WorkingList& list, std::int16_t n) {
  for (std::size_t k = 0; k < list.Count(); ++k) {
    // A negative count fails at the first entry it would cut: an empty list raises nothing.
    if (n < 0) ThrowInvalidArgument();
    const auto cut = static_cast<std::size_t>(n);
    const std::string& e = list.At(k);
    list.Replace(k, e.size() <= cut ? std::string() : e.substr(cut));
  }
}

}  // namespace quill
