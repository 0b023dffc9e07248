#pragma once
// The immutable and append-only flags (chattr +i, +a), which stop root's
// deletions too: what a test uses when a permission must stop a deletion.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace quill::testing {

// Sets or clears flags (FS_IMMUTABLE_FL, FS_APPEND_FL) of the file or folder
// at path, never through a link; false where the file system has no such flags.
inline bool SetFileFlags(const std::string& path, int flags, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int current = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
  if (done) {
    current = on ? current | flags : current & ~flags;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace quill::testing
