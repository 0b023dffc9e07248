#pragma once
// The seam under every file-system call of the system. Production code calls
// fs().Name(...) and never libc. Each call is the POSIX call of the same name:
// it returns what POSIX returns and sets errno, except that an EINTR is retried
// inside the seam wherever a retry is right (file_system_calls.h says where).
// Tests install a FileSystem of their own (for instance one that fails the Nth
// call) with SetFileSystem; its methods are the single, unretried calls.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// The columns of file_system_calls.h.
inline constexpr bool kRetry = true;
inline constexpr bool kOnce = false;
inline constexpr bool kActs = true;
inline constexpr bool kNoEffect = false;

enum class FsCall {
#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) Name,
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL
};

// Every call of the seam, in the order of the list.
inline constexpr FsCall kFsCalls[] = {
#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) FsCall::Name,
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL
};

// The C library's name of the call ("open", "renameat2", ...).
const char* FsCallName(FsCall call);

// One virtual method per call, each doing the call once. The real file
// system is this class itself; a test double overrides what it needs.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) virtual Ret Name params;
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL
};

// What fs() returns: the calls of the installed FileSystem, with EINTR
// retried where the list says so.
class Seam {
 public:
#define QUILL_FS_DEFAULT(value) = value
#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) \
  Ret Name params {                                                       \
    Ret result;                                                           \
    do result = impl_->Name args;                                         \
    while (retry && result == (fail) && errno == EINTR);                  \
    return result;                                                        \
  }
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL
#undef QUILL_FS_DEFAULT

 private:
  friend void SetFileSystem(FileSystem* fileSystem);
  friend FileSystem& CurrentFileSystem();
  friend struct SeamHome;
  constexpr explicit Seam(FileSystem* impl) : impl_(impl) {}
  FileSystem* impl_;
};

Seam& fs();
// nullptr restores the real file system.
void SetFileSystem(FileSystem* fileSystem);
// The FileSystem that fs() calls now (to restore it later).
FileSystem& CurrentFileSystem();

// An open descriptor, closed through the seam when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { int f = fd_; fd_ = -1; return f; }
  // Closes now and raises the platform error when close fails (an EINTR has
  // still closed it and is no failure).
  void Close();

 private:
  int fd_ = -1;
};

// Throwing helpers over the seam (the error is the platform's text of errno).
Fd OpenOrThrow(const std::string& path, int flags, mode_t mode = 0644);
std::string ReadAll(int fd);                        // from the current position
std::string ReadWholeFile(const std::string& path);  // raises when missing
void WriteAll(int fd, const std::string& bytes);    // loops over short writes
// Positioned: up to count bytes from offset, fewer only at the end of the file.
std::string ReadAt(int fd, std::uint64_t offset, std::size_t count);
void WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset);  // loops over short writes

// Replaces path by bytes atomically: writes scratchPath completely, fsyncs it,
// renames it over path, fsyncs the directory. The scratch file is opened as a
// file of the program directory (never through a link). A failure before the rename
// leaves path as it was, removes the scratch file and raises the platform
// error; a failure after it (the directory's fsync) raises too, with path
// already new. A leftover scratch file from an earlier failure is replaced.
void ReplaceFileAtomically(const std::string& path, const std::string& scratchPath,
                           const std::string& bytes);

}  // namespace quill
