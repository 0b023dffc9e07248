#include "platform/program_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_lock.h"

namespace quill {

namespace {

// Several processes that create and remove the file in turn could keep the
// two opens apart forever; a few rounds are enough for honest racers.
constexpr int kOpenRounds = 8;

[[noreturn]] void ThrowNotRegular(const std::string& path) {
  throw QuillError(ErrorKind::NotRegularFile, Message(MessageId::NotRegularFile, path));
}

// The file opened, when it is a regular one.
Fd OnlyRegular(Fd opened, const std::string& path) {
  struct stat st {};
  if (fs().Fstat(opened.get(), &st) < 0) ThrowPlatformError(errno);
  if (!S_ISREG(st.st_mode)) ThrowNotRegular(path);
  return opened;
}

}  // namespace

std::string NotRegularFileText(const std::string& path) { return Message(MessageId::NotRegularFile, path).Japanese(); }

Fd OpenProgramFile(const std::string& path, int access, WhenMissing missing) {
  const int flags = access | O_NOFOLLOW | O_NONBLOCK;
  for (int round = 0; round < kOpenRounds; ++round) {
    int fd = fs().Open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT && missing == WhenMissing::Create) {
      // O_EXCL also refuses a link that appeared meanwhile, dangling or not. The
      // files name the user's files and hold the locks of the runs: the user's alone.
      fd = fs().Open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
      if (fd < 0 && errno == EEXIST) continue;  // another creator won: read again
    }
    if (fd < 0) {
      // A link under O_NOFOLLOW, a folder opened for writing, a FIFO without a reader.
      if (errno == ELOOP || errno == EISDIR || errno == ENXIO) ThrowNotRegular(path);
      ThrowPlatformError(errno);
    }
    return OnlyRegular(Fd(fd), path);
  }
  ThrowPlatformError(EEXIST);
}

Fd OpenTypedFile(const std::string& path) {
  const int fd = fs().Open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    // A socket cannot be opened at all.
    if (errno == ENXIO) ThrowNotRegular(path);
    ThrowPlatformError(errno);
  }
  return OnlyRegular(Fd(fd), path);
}

Fd HoldExclusiveLock(const std::string& path) {
  Fd fd = OpenProgramFile(path, O_RDWR, WhenMissing::Create);
  LockFile(fd.get(), path, LockKind::Exclusive);
  return fd;
}

std::string ReadProgramFile(const std::string& path, WhenMissing missing) {
  // Read-only, so a write-protected file can still be read.
  Fd fd = OpenProgramFile(path, O_RDONLY, missing);
  std::string bytes = ReadAll(fd.get());
  fd.Close();
  return bytes;
}

}  // namespace quill
