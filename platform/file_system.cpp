/*
 * Passes system calls through one replaceable object and builds the program's file helpers on top
 * of it. Code calls fs(), whose Seam points either at the real implementation here or at one
 * installed by SetFileSystem. The call wrappers keep the system's convention of a failure value
 * plus errno; the helpers further down turn that into a thrown platform error and loop over
 * partial reads and writes. Fd owns a descriptor and closes it on scope exit, while its Close()
 * also reports failure.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/path_rules.h"
#include "platform/program_file.h"

namespace quill {

// The real calls: one body per row of file_system_calls.h.
int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
// Close-on-exec is added whatever the caller passes, so a program started by Spawn does not
// inherit the descriptor. mode matters only when flags can create a file.
int FileSystem::OpenAt(int dirfd, const char* name, int flags, mode_t mode) {
  return ::openat(dirfd, name, flags | O_CLOEXEC, mode);
}
ssize_t FileSystem::Read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t FileSystem::Write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
ssize_t FileSystem::PRead(int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); }
ssize_t FileSystem::PWrite(int fd, const void* buf, size_t count, off_t offset) {
  return ::pwrite(fd, buf, count, offset);
}
off_t FileSystem::LSeek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileSystem::Fsync(int fd) { return ::fsync(fd); }
int FileSystem::Close(int fd) { return ::close(fd); }
// Plain dup would clear close-on-exec on the copy; this keeps it set and takes the lowest free
// number from 0 up.
int FileSystem::Dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
int FileSystem::Fcntl(int fd, int command, long arg) { return ::fcntl(fd, command, arg); }
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::RenameAt(int fromDirfd, const char* from, int toDirfd, const char* to, unsigned flags) {
  return ::renameat2(fromDirfd, from, toDirfd, to, flags);
}
int FileSystem::Unlink(const char* path) { return ::unlink(path); }
int FileSystem::UnlinkAt(int dirfd, const char* name, int flags) { return ::unlinkat(dirfd, name, flags); }
int FileSystem::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int FileSystem::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileSystem::FstatAt(int dirfd, const char* name, struct stat* st, int flags) {
  return ::fstatat(dirfd, name, st, flags);
}
int FileSystem::Statx(int dirfd, const char* name, int flags, unsigned mask, struct statx* stx) {
  return ::statx(dirfd, name, flags, mask, stx);
}
int FileSystem::Fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }
int FileSystem::Flock(int fd, int operation) { return ::flock(fd, operation); }
int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystem::Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int FileSystem::MkdirAt(int dirfd, const char* name, mode_t mode) { return ::mkdirat(dirfd, name, mode); }
int FileSystem::AccessAt(int dirfd, const char* path, int mode, int flags) {
  return ::faccessat(dirfd, path, mode, flags);
}
int FileSystem::Socket(int domain, int type, int protocol) { return ::socket(domain, type | SOCK_CLOEXEC, protocol); }
int FileSystem::Bind(int fd, const struct sockaddr* address, socklen_t length) { return ::bind(fd, address, length); }
int FileSystem::Listen(int fd, int backlog) { return ::listen(fd, backlog); }
// The peer's address is never needed: the peer is known by its credentials.
int FileSystem::Accept(int fd, int flags) { return ::accept4(fd, nullptr, nullptr, flags | SOCK_CLOEXEC); }
int FileSystem::Connect(int fd, const struct sockaddr* address, socklen_t length) {
  return ::connect(fd, address, length);
}
ssize_t FileSystem::Send(int fd, const void* buf, size_t count, int flags) { return ::send(fd, buf, count, flags); }
int FileSystem::GetSockOpt(int fd, int level, int name, void* value, socklen_t* length) {
  return ::getsockopt(fd, level, name, value, length);
}
int FileSystem::Poll(struct pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
void* FileSystem::Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  return ::mmap(address, length, protection, flags, fd, offset);
}
int FileSystem::Munmap(void* address, size_t length) { return ::munmap(address, length); }
uid_t FileSystem::GetUid() { return ::getuid(); }
// path is used as given, without a PATH search, and argv must end with a null pointer. The child
// gets this process's environment and its descriptors that are not close-on-exec.
pid_t FileSystem::Spawn(const char* path, char* const* argv) {
  posix_spawnattr_t attributes;
  if (const int err = posix_spawnattr_init(&attributes); err != 0) {
    errno = err;
    return -1;
  }
  // A session of its own: the program outlives this one and its terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, path, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number instead of setting errno, so it is converted here to the
  // -1 and errno convention of the other calls.
  if (err != 0) {
    errno = err;
    return -1;
  }
  return pid;
}
// On success the DIR owns fd and CloseDir closes it; on failure fd still belongs to the caller.
DIR* FileSystem::FdOpenDir(int fd) { return ::fdopendir(fd); }
// Null means either the end or an error, so a caller must zero errno beforehand to tell them
// apart.
struct dirent* FileSystem::ReadDir(DIR* dir) { return ::readdir(dir); }
int FileSystem::CloseDir(DIR* dir) { return ::closedir(dir); }
// The result is a length: buf gets no terminating zero, and a target longer than size is cut
// without an error.
ssize_t FileSystem::ReadLink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }
ssize_t FileSystem::ReadLinkAt(int dirfd, const char* name, char* buf, size_t size) {
  return ::readlinkat(dirfd, name, buf, size);
}

const char* FsCallName(FsCall call) {
  switch (call) {
// Each row of the included table expands to one case returning its cname, so names and enumerators
// cannot drift apart.
#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) \
  case FsCall::Name:                                                      \
    return cname;
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL
  }
  return "?";
}

// Both are constant-initialised, so fs() works even during static start-up.
struct SeamHome {
  static inline FileSystem real;
  static inline Seam seam{&real};
};

Seam& fs() { return SeamHome::seam; }
// Null puts the real calls back. The object is not owned and must outlive its time as the current
// one.
void SetFileSystem(FileSystem* f) { SeamHome::seam.impl_ = f ? f : &SeamHome::real; }
FileSystem& CurrentFileSystem() { return *SeamHome::seam.impl_; }

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) fs().Close(fd_);
    fd_ = other.Release();
  }
  return *this;
}
// A destructor must not throw, so a close error is dropped here; call Close() where it matters.
Fd::~Fd() {
  if (fd_ >= 0) fs().Close(fd_);
}
void Fd::Close() {
  // Released before closing, so the destructor cannot close the same number again, even when this
  // throws.
  int f = Release();
  // On Linux an interrupted close has released the descriptor, and the files
  // that must be safe were fsynced before: EINTR is not a failure here.
  if (f >= 0 && fs().Close(f) < 0 && errno != EINTR) ThrowPlatformError(errno);
}

Fd OpenOrThrow(const std::string& path, int flags, mode_t mode) {
  int fd = fs().Open(path.c_str(), flags, mode);
  if (fd < 0) ThrowPlatformError(errno);
  return Fd(fd);
}

// Starts at the descriptor's current position, not at the file's beginning, and needs no size in
// advance.
std::string ReadAll(int fd) {
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = fs().Read(fd, buffer, sizeof buffer);
    if (n < 0) ThrowPlatformError(errno);
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

std::string ReadWholeFile(const std::string& path) {
  Fd fd = OpenOrThrow(path, O_RDONLY);
  std::string bytes = ReadAll(fd.get());
  fd.Close();
  return bytes;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs().Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) ThrowPlatformError(errno);
    // Zero bytes written would make this loop spin forever, so it is raised as an I/O error.
    if (n == 0) ThrowPlatformError(EIO);
    done += static_cast<std::size_t>(n);
  }
}

// Leaves the file position alone. The result is shorter than count when the file ends first: 20
// bytes asked at offset 90 of a 100-byte file give 10, then 0, and the string is cut to 10.
std::string ReadAt(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = fs().PRead(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) ThrowPlatformError(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

void WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs().PWrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) ThrowPlatformError(errno);
    if (n == 0) ThrowPlatformError(EIO);
    done += static_cast<std::size_t>(n);
  }
}

// Readers of path see either the old content or the new, never a mixture. scratchPath must be on
// the same file system as path, since rename cannot cross to another.
void ReplaceFileAtomically(const std::string& path, const std::string& scratchPath,
                           const std::string& bytes) {
  fs().Unlink(scratchPath.c_str());  // a leftover of an earlier failure; absence is fine
  try {
    Fd tmp = OpenProgramFile(scratchPath, O_WRONLY | O_TRUNC, WhenMissing::Create);
    WriteAll(tmp.get(), bytes);
    // Must come before the rename: otherwise a crash could leave path naming a file whose data
    // never reached the disk.
    if (fs().Fsync(tmp.get()) < 0) ThrowPlatformError(errno);
    tmp.Close();
    if (fs().Rename(scratchPath.c_str(), path.c_str()) < 0) ThrowPlatformError(errno);
  } catch (...) {
    // The old file is untouched; do not leave a half-written scratch file behind.
    const int saved = errno;
    fs().Unlink(scratchPath.c_str());
    errno = saved;
    throw;
  }
  // The rename itself is durable only once the folder is synced. An exception from here on means
  // the new content is already in place, though it might not survive a crash.
  Fd dirFd = OpenOrThrow(FolderOrDot(path), O_RDONLY | O_DIRECTORY);
  if (fs().Fsync(dirFd.get()) < 0) ThrowPlatformError(errno);
  dirFd.Close();
}

}  // namespace quill
