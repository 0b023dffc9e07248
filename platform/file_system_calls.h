// The one list of the system calls behind fs(). No include guard: each user
// defines QUILL_FS_CALL, includes this file and gets one expansion per row,
// so the call enum, the interface, the real calls, the retrying front, the
// names and the test's fault injector are all made from these rows and can
// never disagree. Adding a call is one row here plus its real body in
// file_system.cpp.
//
//   QUILL_FS_CALL(Name, "name", Ret, FailValue, Retry, ActsOnFailure, (params), (args))
//
// Name           the method of FileSystem and the FsCall enumerator
// "name"         the C library's name, used in test traces
// Ret, FailValue what the call returns and what it returns on failure
// Retry          kRetry: an EINTR is retried inside the seam; kOnce: it is
//                not. close and closedir have released the descriptor even
//                when they report EINTR, so a retry could close another
//                file; readdir ends with nullptr and errno untouched, so a
//                stale EINTR would loop; lseek, dup and fdopendir never
//                report it. An interrupted connect goes on by itself (a
//                retry fails with EALREADY), and a retried poll would start
//                its whole timeout again: their callers keep a deadline.
// ActsOnFailure  kActs: the call takes effect even when it reports an
//                error, which a simulated failure must copy so no test leaks
// params         QUILL_FS_DEFAULT(v) gives the caller a default argument
// args           QUILL_FS_CUT(n) marks the byte count a test may cut short
//
// Every call opens with O_CLOEXEC / F_DUPFD_CLOEXEC / SOCK_CLOEXEC: no
// descriptor leaks into a child program. Spawn starts a program detached
// (a session of its own, this environment) and returns its process id, or
// -1 with errno set; it is never retried, as a retry could start it twice.
#ifndef QUILL_FS_DEFAULT
#define QUILL_FS_DEFAULT(value)
#define QUILL_FS_DEFAULT_LOCAL
#endif
#ifndef QUILL_FS_CUT
#define QUILL_FS_CUT(count) count
#define QUILL_FS_CUT_LOCAL
#endif

// clang-format off
QUILL_FS_CALL(Open,      "open",      int,            -1,      kRetry, kNoEffect, (const char* path, int flags, mode_t mode QUILL_FS_DEFAULT(0)), (path, flags, mode))
QUILL_FS_CALL(OpenAt,    "openat",    int,            -1,      kRetry, kNoEffect, (int dirfd, const char* name, int flags, mode_t mode QUILL_FS_DEFAULT(0)), (dirfd, name, flags, mode))
QUILL_FS_CALL(Read,      "read",      ssize_t,        -1,      kRetry, kNoEffect, (int fd, void* buf, size_t count), (fd, buf, count))
QUILL_FS_CALL(Write,     "write",     ssize_t,        -1,      kRetry, kNoEffect, (int fd, const void* buf, size_t count), (fd, buf, QUILL_FS_CUT(count)))
QUILL_FS_CALL(PRead,     "pread",     ssize_t,        -1,      kRetry, kNoEffect, (int fd, void* buf, size_t count, off_t offset), (fd, buf, count, offset))
QUILL_FS_CALL(PWrite,    "pwrite",    ssize_t,        -1,      kRetry, kNoEffect, (int fd, const void* buf, size_t count, off_t offset), (fd, buf, QUILL_FS_CUT(count), offset))
QUILL_FS_CALL(LSeek,     "lseek",     off_t,          -1,      kOnce,  kNoEffect, (int fd, off_t offset, int whence), (fd, offset, whence))
QUILL_FS_CALL(Fsync,     "fsync",     int,            -1,      kRetry, kNoEffect, (int fd), (fd))
QUILL_FS_CALL(Close,     "close",     int,            -1,      kOnce,  kActs,     (int fd), (fd))
QUILL_FS_CALL(Dup,       "dup",       int,            -1,      kOnce,  kNoEffect, (int fd), (fd))
QUILL_FS_CALL(Fcntl,     "fcntl",     int,            -1,      kRetry, kNoEffect, (int fd, int command, long arg QUILL_FS_DEFAULT(0)), (fd, command, arg))
QUILL_FS_CALL(Rename,    "rename",    int,            -1,      kRetry, kNoEffect, (const char* from, const char* to), (from, to))
QUILL_FS_CALL(RenameAt,  "renameat2", int,            -1,      kRetry, kNoEffect, (int fromDirfd, const char* from, int toDirfd, const char* to, unsigned flags QUILL_FS_DEFAULT(0)), (fromDirfd, from, toDirfd, to, flags))
QUILL_FS_CALL(Unlink,    "unlink",    int,            -1,      kRetry, kNoEffect, (const char* path), (path))
QUILL_FS_CALL(UnlinkAt,  "unlinkat",  int,            -1,      kRetry, kNoEffect, (int dirfd, const char* name, int flags), (dirfd, name, flags))
QUILL_FS_CALL(Lstat,     "lstat",     int,            -1,      kRetry, kNoEffect, (const char* path, struct stat* st), (path, st))
QUILL_FS_CALL(Fstat,     "fstat",     int,            -1,      kRetry, kNoEffect, (int fd, struct stat* st), (fd, st))
QUILL_FS_CALL(FstatAt,   "fstatat",   int,            -1,      kRetry, kNoEffect, (int dirfd, const char* name, struct stat* st, int flags), (dirfd, name, st, flags))
QUILL_FS_CALL(Statx,     "statx",     int,            -1,      kRetry, kNoEffect, (int dirfd, const char* name, int flags, unsigned mask, struct statx* stx), (dirfd, name, flags, mask, stx))
QUILL_FS_CALL(Fstatfs,   "fstatfs",   int,            -1,      kRetry, kNoEffect, (int fd, struct statfs* st), (fd, st))
QUILL_FS_CALL(Flock,     "flock",     int,            -1,      kRetry, kNoEffect, (int fd, int operation), (fd, operation))
QUILL_FS_CALL(Fchmod,    "fchmod",    int,            -1,      kRetry, kNoEffect, (int fd, mode_t mode), (fd, mode))
QUILL_FS_CALL(Ftruncate, "ftruncate", int,            -1,      kRetry, kNoEffect, (int fd, off_t length), (fd, length))
QUILL_FS_CALL(Mkdir,     "mkdir",     int,            -1,      kRetry, kNoEffect, (const char* path, mode_t mode), (path, mode))
QUILL_FS_CALL(MkdirAt,   "mkdirat",   int,            -1,      kRetry, kNoEffect, (int dirfd, const char* name, mode_t mode), (dirfd, name, mode))
QUILL_FS_CALL(FdOpenDir, "fdopendir", DIR*,           nullptr, kOnce,  kNoEffect, (int fd), (fd))
QUILL_FS_CALL(ReadDir,   "readdir",   struct dirent*, nullptr, kOnce,  kNoEffect, (DIR* dir), (dir))
QUILL_FS_CALL(CloseDir,  "closedir",  int,            -1,      kOnce,  kActs,     (DIR* dir), (dir))
QUILL_FS_CALL(ReadLink,  "readlink",  ssize_t,        -1,      kRetry, kNoEffect, (const char* path, char* buf, size_t size), (path, buf, size))
QUILL_FS_CALL(ReadLinkAt,"readlinkat",ssize_t,        -1,      kRetry, kNoEffect, (int dirfd, const char* name, char* buf, size_t size), (dirfd, name, buf, size))
QUILL_FS_CALL(AccessAt,  "faccessat", int,            -1,      kRetry, kNoEffect, (int dirfd, const char* path, int mode, int flags), (dirfd, path, mode, flags))
QUILL_FS_CALL(Socket,    "socket",    int,            -1,      kRetry, kNoEffect, (int domain, int type, int protocol), (domain, type, protocol))
QUILL_FS_CALL(Bind,      "bind",      int,            -1,      kRetry, kNoEffect, (int fd, const struct sockaddr* address, socklen_t length), (fd, address, length))
QUILL_FS_CALL(Listen,    "listen",    int,            -1,      kRetry, kNoEffect, (int fd, int backlog), (fd, backlog))
QUILL_FS_CALL(Accept,    "accept4",   int,            -1,      kRetry, kNoEffect, (int fd, int flags), (fd, flags))
QUILL_FS_CALL(Connect,   "connect",   int,            -1,      kOnce,  kNoEffect, (int fd, const struct sockaddr* address, socklen_t length), (fd, address, length))
QUILL_FS_CALL(Send,      "send",      ssize_t,        -1,      kRetry, kNoEffect, (int fd, const void* buf, size_t count, int flags), (fd, buf, QUILL_FS_CUT(count), flags))
QUILL_FS_CALL(GetSockOpt,"getsockopt",int,            -1,      kRetry, kNoEffect, (int fd, int level, int name, void* value, socklen_t* length), (fd, level, name, value, length))
QUILL_FS_CALL(Poll,      "poll",      int,            -1,      kOnce,  kNoEffect, (struct pollfd* fds, nfds_t count, int timeoutMs), (fds, count, timeoutMs))
QUILL_FS_CALL(Mmap,      "mmap",      void*,          MAP_FAILED, kOnce, kNoEffect, (void* address, size_t length, int protection, int flags, int fd, off_t offset), (address, length, protection, flags, fd, offset))
QUILL_FS_CALL(Munmap,    "munmap",    int,            -1,      kOnce,  kNoEffect, (void* address, size_t length), (address, length))
QUILL_FS_CALL(GetUid,    "getuid",    uid_t,          static_cast<uid_t>(-1), kOnce, kNoEffect, (), ())
QUILL_FS_CALL(Spawn,     "posix_spawn", pid_t,        -1,      kOnce,  kNoEffect, (const char* path, char* const* argv), (path, argv))
// clang-format on

#ifdef QUILL_FS_DEFAULT_LOCAL
#undef QUILL_FS_DEFAULT
#undef QUILL_FS_DEFAULT_LOCAL
#endif
#ifdef QUILL_FS_CUT_LOCAL
#undef QUILL_FS_CUT
#undef QUILL_FS_CUT_LOCAL
#endif
