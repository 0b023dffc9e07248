#include "support/fault_injection.h"

#include <cerrno>

#include "platform/errors.h"

namespace quill::testing {

const char* FsCallName(FsCall call) {
  switch (call) {
    case FsCall::Open: return "open";
    case FsCall::OpenAt: return "openat";
    case FsCall::Read: return "read";
    case FsCall::Write: return "write";
    case FsCall::PRead: return "pread";
    case FsCall::PWrite: return "pwrite";
    case FsCall::LSeek: return "lseek";
    case FsCall::Fsync: return "fsync";
    case FsCall::Close: return "close";
    case FsCall::Rename: return "rename";
    case FsCall::Unlink: return "unlink";
    case FsCall::UnlinkAt: return "unlinkat";
    case FsCall::Lstat: return "lstat";
    case FsCall::Fstat: return "fstat";
    case FsCall::FstatAt: return "fstatat";
    case FsCall::Flock: return "flock";
    case FsCall::Ftruncate: return "ftruncate";
    case FsCall::Mkdir: return "mkdir";
    case FsCall::FdOpenDir: return "fdopendir";
    case FsCall::ReadDir: return "readdir";
    case FsCall::CloseDir: return "closedir";
    case FsCall::ReadLink: return "readlink";
  }
  return "?";
}

void FaultInjectingFileSystem::FailNth(int n, int errnum, std::set<FsCall> kinds, bool sticky) {
  faults_.push_back(Fault{std::move(kinds), n, errnum, sticky});
}

void FaultInjectingFileSystem::Reset() {
  faults_.clear();
  writeLimit_ = 0;
  calls_.clear();
  failed_.clear();
}

int FaultInjectingFileSystem::Count(FsCall kind) const { return CountOf({kind}); }

int FaultInjectingFileSystem::CountOf(const std::set<FsCall>& kinds) const {
  int count = 0;
  for (FsCall c : calls_) count += kinds.count(c) ? 1 : 0;
  return count;
}

int FaultInjectingFileSystem::Enter(FsCall kind) {
  calls_.push_back(kind);
  int errnum = 0;
  for (Fault& f : faults_) {
    if (!f.kinds.empty() && !f.kinds.count(kind)) continue;
    ++f.seen;
    if (errnum == 0 && (f.seen == f.n || (f.sticky && f.seen > f.n))) errnum = f.errnum;
  }
  if (errnum != 0) failed_.push_back(kind);
  return errnum;
}

// A failed call does nothing but set errno, except that close really closes
// (as close does on Linux even when it reports an error), so no test leaks.
#define QUILL_FAIL_OR(kind, failValue)  \
  if (int e = Enter(kind); e != 0) {    \
    errno = e;                          \
    return failValue;                   \
  }

int FaultInjectingFileSystem::Open(const char* path, int flags, mode_t mode) {
  QUILL_FAIL_OR(FsCall::Open, -1);
  return FileSystem::Open(path, flags, mode);
}
int FaultInjectingFileSystem::OpenAt(int dirfd, const char* name, int flags, mode_t mode) {
  QUILL_FAIL_OR(FsCall::OpenAt, -1);
  return FileSystem::OpenAt(dirfd, name, flags, mode);
}
ssize_t FaultInjectingFileSystem::Read(int fd, void* buf, size_t count) {
  QUILL_FAIL_OR(FsCall::Read, -1);
  return FileSystem::Read(fd, buf, count);
}
ssize_t FaultInjectingFileSystem::Write(int fd, const void* buf, size_t count) {
  QUILL_FAIL_OR(FsCall::Write, -1);
  return FileSystem::Write(fd, buf, Limited(count));
}
ssize_t FaultInjectingFileSystem::PRead(int fd, void* buf, size_t count, off_t offset) {
  QUILL_FAIL_OR(FsCall::PRead, -1);
  return FileSystem::PRead(fd, buf, count, offset);
}
ssize_t FaultInjectingFileSystem::PWrite(int fd, const void* buf, size_t count, off_t offset) {
  QUILL_FAIL_OR(FsCall::PWrite, -1);
  return FileSystem::PWrite(fd, buf, Limited(count), offset);
}
off_t FaultInjectingFileSystem::LSeek(int fd, off_t offset, int whence) {
  QUILL_FAIL_OR(FsCall::LSeek, -1);
  return FileSystem::LSeek(fd, offset, whence);
}
int FaultInjectingFileSystem::Fsync(int fd) {
  QUILL_FAIL_OR(FsCall::Fsync, -1);
  return FileSystem::Fsync(fd);
}
int FaultInjectingFileSystem::Close(int fd) {
  if (int e = Enter(FsCall::Close); e != 0) {
    FileSystem::Close(fd);
    errno = e;
    return -1;
  }
  return FileSystem::Close(fd);
}
int FaultInjectingFileSystem::Rename(const char* from, const char* to) {
  QUILL_FAIL_OR(FsCall::Rename, -1);
  return FileSystem::Rename(from, to);
}
int FaultInjectingFileSystem::Unlink(const char* path) {
  QUILL_FAIL_OR(FsCall::Unlink, -1);
  return FileSystem::Unlink(path);
}
int FaultInjectingFileSystem::UnlinkAt(int dirfd, const char* name, int flags) {
  QUILL_FAIL_OR(FsCall::UnlinkAt, -1);
  return FileSystem::UnlinkAt(dirfd, name, flags);
}
int FaultInjectingFileSystem::Lstat(const char* path, struct stat* st) {
  QUILL_FAIL_OR(FsCall::Lstat, -1);
  return FileSystem::Lstat(path, st);
}
int FaultInjectingFileSystem::Fstat(int fd, struct stat* st) {
  QUILL_FAIL_OR(FsCall::Fstat, -1);
  return FileSystem::Fstat(fd, st);
}
int FaultInjectingFileSystem::FstatAt(int dirfd, const char* name, struct stat* st, int flags) {
  QUILL_FAIL_OR(FsCall::FstatAt, -1);
  return FileSystem::FstatAt(dirfd, name, st, flags);
}
int FaultInjectingFileSystem::Flock(int fd, int operation) {
  QUILL_FAIL_OR(FsCall::Flock, -1);
  return FileSystem::Flock(fd, operation);
}
int FaultInjectingFileSystem::Ftruncate(int fd, off_t length) {
  QUILL_FAIL_OR(FsCall::Ftruncate, -1);
  return FileSystem::Ftruncate(fd, length);
}
int FaultInjectingFileSystem::Mkdir(const char* path, mode_t mode) {
  QUILL_FAIL_OR(FsCall::Mkdir, -1);
  return FileSystem::Mkdir(path, mode);
}
DIR* FaultInjectingFileSystem::FdOpenDir(int fd) {
  QUILL_FAIL_OR(FsCall::FdOpenDir, nullptr);
  return FileSystem::FdOpenDir(fd);
}
struct dirent* FaultInjectingFileSystem::ReadDir(DIR* dir) {
  QUILL_FAIL_OR(FsCall::ReadDir, nullptr);
  return FileSystem::ReadDir(dir);
}
int FaultInjectingFileSystem::CloseDir(DIR* dir) {
  if (int e = Enter(FsCall::CloseDir); e != 0) {
    FileSystem::CloseDir(dir);
    errno = e;
    return -1;
  }
  return FileSystem::CloseDir(dir);
}
ssize_t FaultInjectingFileSystem::ReadLink(const char* path, char* buf, size_t size) {
  QUILL_FAIL_OR(FsCall::ReadLink, -1);
  return FileSystem::ReadLink(path, buf, size);
}

#undef QUILL_FAIL_OR

void FailEachCallInTurn(const std::function<void()>& setup, const std::function<void()>& operation,
                        const std::function<void(const FailedCallRun&)>& check, int errnum) {
  FaultInjectingFileSystem faulty;
  setup();
  {
    ScopedFileSystem use(faulty);
    operation();
  }
  const std::vector<FsCall> calls = faulty.calls();
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    setup();
    faulty.Reset();
    faulty.FailNth(static_cast<int>(n), errnum);
    FailedCallRun run{static_cast<int>(n), calls[n - 1], {calls.begin(), calls.begin() + (n - 1)}, false, 0};
    {
      ScopedFileSystem use(faulty);
      try {
        operation();
      } catch (const QuillError& e) {
        run.raised = true;
        run.errnum = e.errnum();
      }
    }
    check(run);
  }
}

}  // namespace quill::testing
