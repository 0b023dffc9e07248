#pragma once
// A folder path that a user configured, opened so that nobody else can steer
// it: resolved from "/" one component at a time, each opened with
// O_PATH|O_NOFOLLOW, so the kernel never follows a link by itself. A link is
// followed only when it belongs to root or to the running user, and no step
// goes from something of one user into a link or folder of another (root
// aside on either side): an unsafe transition. The folder runs, the preview
// and a restore from the trash all open a user's folder through this.
#include <sys/types.h>

#include <string>

#include "platform/file_system.h"
#include "platform/message.h"

namespace quill {

struct TrustedFolder {
  Fd fd;           // O_PATH descriptor of the folder, when it was reached and trusted
  int error = 0;   // errno when the path leads to no folder (ENOENT, ENOTDIR, EACCES, ELOOP, ...)
  Message refusal;  // set when a component of the path cannot be trusted: names it and says why

  bool opened() const { return fd.valid(); }
  bool refused() const { return !refusal.empty(); }
};

// Opens path (absolute; a relative one starts at the working folder) as the
// running user (fs().GetUid()) would trust it.
TrustedFolder OpenTrustedFolder(const std::string& path);
TrustedFolder OpenTrustedFolder(const std::string& path, uid_t runningUser);

}  // namespace quill
