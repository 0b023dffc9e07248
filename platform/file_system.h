#pragma once
// The seam under every file-system call of the system. Each method is the
// POSIX call of the same name: it returns what POSIX returns and sets errno.
// Tests install a FileSystem of their own (for instance one that fails the
// Nth call) with SetFileSystem; production code calls fs() and never libc.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace quill {

enum class FsCall {
  Open, OpenAt, Read, Write, PRead, PWrite, LSeek, Fsync, Close, Rename, Unlink, UnlinkAt,
  Lstat, Fstat, FstatAt, Flock, Ftruncate, Mkdir, FdOpenDir, ReadDir, CloseDir, ReadLink,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const char* path, int flags, mode_t mode = 0);
  virtual int OpenAt(int dirfd, const char* name, int flags, mode_t mode = 0);
  virtual ssize_t Read(int fd, void* buf, size_t count);
  virtual ssize_t Write(int fd, const void* buf, size_t count);
  virtual ssize_t PRead(int fd, void* buf, size_t count, off_t offset);
  virtual ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset);
  virtual off_t LSeek(int fd, off_t offset, int whence);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int UnlinkAt(int dirfd, const char* name, int flags);
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Fstat(int fd, struct stat* st);
  virtual int FstatAt(int dirfd, const char* name, struct stat* st, int flags);
  virtual int Flock(int fd, int operation);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Mkdir(const char* path, mode_t mode);
  // The DIR takes over fd (closed by CloseDir).
  virtual DIR* FdOpenDir(int fd);
  // nullptr at the end (errno unchanged) or on failure (errno set).
  virtual struct dirent* ReadDir(DIR* dir);
  virtual int CloseDir(DIR* dir);
  virtual ssize_t ReadLink(const char* path, char* buf, size_t size);
};

FileSystem& fs();
// nullptr restores the real file system.
void SetFileSystem(FileSystem* fileSystem);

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
  // Closes now and raises the platform error when close fails.
  void Close();

 private:
  int fd_ = -1;
};

// Throwing helpers over the seam (the error is the platform's text of errno).
Fd OpenOrThrow(const std::string& path, int flags, mode_t mode = 0644);
std::string ReadAll(int fd);                        // from the current position
std::string ReadWholeFile(const std::string& path);  // raises when missing
void WriteAll(int fd, const std::string& bytes);    // loops over short writes
// Opens path for reading and writing, creating it empty when missing, and
// returns its whole content: the "open creates a missing file" of the formats.
std::string ReadFileCreatingIt(const std::string& path);

// Replaces path by bytes atomically: writes scratchPath completely, fsyncs it,
// renames it over path, fsyncs the directory. A failure before the rename
// leaves path as it was, removes the scratch file and raises the platform
// error; a failure after it (the directory's fsync) raises too, with path
// already new. A leftover scratch file from an earlier failure is replaced.
void ReplaceFileAtomically(const std::string& path, const std::string& scratchPath,
                           const std::string& bytes);

}  // namespace quill
