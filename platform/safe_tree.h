#pragma once
// Deletion and folder removal below a configured folder that no symbolic link
// can redirect: every component below the root is opened with
// openat(O_NOFOLLOW | O_DIRECTORY) from the root's descriptor and the last one
// is removed with unlinkat relative to its parent. The root's own path may
// pass through links (it is the user's choice).
#include <string>

#include "platform/file_system.h"

namespace quill {

class SafeTree {
 public:
  // root: the configured folder, with or without a trailing "/".
  explicit SafeTree(std::string root);

  // path must lie below the root (root + "/" + relative components); a path
  // outside it, or with "." or ".." components, is refused with EACCES.
  // Returns 0 on success or the errno of the failure; never follows a link.
  int DeleteFile(const std::string& path);
  // Removes an empty directory (unlinkat AT_REMOVEDIR, which refuses a
  // non-empty one with ENOTEMPTY). Returns 0 or the errno.
  int RemoveEmptyFolder(const std::string& path);

 private:
  // Opens the parent directory of path's last component; -errno on failure.
  int OpenParent(const std::string& path, std::string& leaf);

  std::string root_;          // without trailing "/" (except "/")
  Fd rootFd_;
  std::string cachedDir_;     // relative directory of cachedFd_
  Fd cachedFd_;
};

}  // namespace quill
