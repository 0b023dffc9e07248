/*
 * Puts each file, folder, socket and process call listed in kCalls through fs() in three ways: on
 * the real system, with its first attempt failing with EIO, and with that attempt interrupted by
 * EINTR. A row names the call, says whether an interruption is retried, and holds a lambda that
 * makes the call and turns failure into -1. The SeamCall fixture builds a fresh Scene for each
 * test, so rows that delete, rename or close something cannot disturb the next one. A last test
 * compares the rows with kFsCalls.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::FaultInjectingFileSystem;
using testing::ScopedFileSystem;
using testing::TempDir;

// The path must fit in sun_path, 108 bytes on Linux: strncpy copies at most 107, and the zeroed
// struct supplies the terminator. A longer path would be cut and name another socket.
sockaddr_un SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A folder holding "file" ("data"), the folder "sub" and "link" (to "file"),
// with the folder and the file open, and a socket "listening" with one
// connection waiting; whatever a call opens is closed after.
struct Scene {
  // Setup uses the system calls directly, not fs(), so nothing here counts as an attempt of the
  // call under test.
  Scene() {
    // Four bytes are enough for the rows that work at an offset: PRead takes two from offset 1,
    // PWrite replaces the one at offset 2.
    testing::WriteFile(dir / "file", "data");
    testing::MakeDirs(dir / "sub");
    ::symlink("file", (dir / "link").c_str());
    dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fileFd = ::open((dir / "file").c_str(), O_RDWR | O_CLOEXEC);
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and
    // dirFd stays open for the calls that take a folder descriptor.
    listing = ::fdopendir(::dup(dirFd));
    // Non-blocking, so that an accept with no connection waiting would fail at once instead of
    // hanging the test.
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = SocketAddress(Path("listening"));
    ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    // On a Unix stream socket connect returns once the connection is queued, before any accept.
    // One thread can therefore play both ends, provided bind and listen came first.
    client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Left without an address for the Bind, Listen and Connect rows, which each need a socket that
    // is not yet in use.
    unbound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  // Runs before the members are destroyed, so the descriptors are closed before dir goes. The rows
  // that close fileFd or listing first swap in -1 or nullptr, which keeps them from being closed a
  // second time here.
  ~Scene() {
    for (int fd : {listener, client, unbound}) ::close(fd);
    for (int fd : opened) ::close(fd);
    for (DIR* d : openedDirs) ::closedir(d);
    if (listing) ::closedir(listing);
    if (fileFd >= 0) ::close(fileFd);
    ::close(dirFd);
  }
  // Hands the result through unchanged, so that a failed call still reads as -1 to the test.
  long Keep(int fd) {
    if (fd >= 0) opened.push_back(fd);
    return fd;
  }
  // Takes the stream and the descriptor it was made from, since exactly one of them has to be
  // released later. Gives 0 or -1 because a pointer does not fit the rows' common result.
  long KeepDir(DIR* d, int fd) {
    if (!d) ::close(fd);  // fdopendir took the descriptor over only when it succeeded
    if (d) openedDirs.push_back(d);
    return d ? 0 : -1;
  }
  std::string Path(const char* name) const { return dir / name; }

  // Calls a socket call with the address of a socket in the folder.
  template <typename Call>
  long AtAddress(const char* name, Call call) {
    // The address is a local that outlives the call, which is all a socket call needs: the kernel
    // copies it.
    const sockaddr_un address = SocketAddress(Path(name));
    return long(call(reinterpret_cast<const sockaddr*>(&address), socklen_t(sizeof address)));
  }

  TempDir dir;
  // -1 means not open, or already closed by a row.
  int dirFd = -1, fileFd = -1, listener = -1, client = -1, unbound = -1;
  DIR* listing = nullptr;
  std::vector<int> opened;
  std::vector<DIR*> openedDirs;
};

// The name comes from NamedRow; it labels the test and the printed row.
struct CallCase : quilltest::NamedRow {
  FsCall call;
  // True expects two attempts and a success after EINTR; false expects one attempt, with EINTR
  // handed to the caller.
  bool retriesInterruption;
  // Makes the call once through fs(): -1 on failure (nullptr for the DIR calls).
  std::function<long(Scene&)> make;
};

// Without this GoogleTest would print the row as raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// Places for the calls to write their results. Their contents are not checked, only whether the
// call succeeded.
char buffer[64];
struct stat st;
ucred peer;
// Both input and output: getsockopt reads the room available and writes back the size it used.
socklen_t peerLength = sizeof peer;
pollfd ready;
struct statx stx;
struct statfs sfs;

// Only the call a row names may go through fs(); helpers such as dup, bind, munmap and waitpid are
// called directly, or the attempt counts and the list of failed calls could be wrong.
const CallCase kCalls[] = {
    {"Open", FsCall::Open, true, [](Scene& s) { return s.Keep(fs().Open(s.Path("file").c_str(), O_RDONLY)); }},
    {"OpenAt", FsCall::OpenAt, true, [](Scene& s) { return s.Keep(fs().OpenAt(s.dirFd, "file", O_RDONLY)); }},
    {"Read", FsCall::Read, true, [](Scene& s) { return long(fs().Read(s.fileFd, buffer, sizeof buffer)); }},
    {"Write", FsCall::Write, true, [](Scene& s) { return long(fs().Write(s.fileFd, "x", 1)); }},
    {"PRead", FsCall::PRead, true, [](Scene& s) { return long(fs().PRead(s.fileFd, buffer, 2, 1)); }},
    {"PWrite", FsCall::PWrite, true, [](Scene& s) { return long(fs().PWrite(s.fileFd, "x", 1, 2)); }},
    {"LSeek", FsCall::LSeek, false, [](Scene& s) { return long(fs().LSeek(s.fileFd, 1, SEEK_SET)); }},
    {"Fsync", FsCall::Fsync, true, [](Scene& s) { return long(fs().Fsync(s.fileFd)); }},
    // An interrupted close has still closed: retrying could close a descriptor opened meanwhile.
    {"Close", FsCall::Close, false, [](Scene& s) { return long(fs().Close(std::exchange(s.fileFd, -1))); }},
    {"Dup", FsCall::Dup, false, [](Scene& s) { return s.Keep(fs().Dup(s.fileFd)); }},
    {"Fcntl", FsCall::Fcntl, true, [](Scene& s) { return long(fs().Fcntl(s.fileFd, F_GETFL)); }},
    {"Rename", FsCall::Rename, true,
     [](Scene& s) { return long(fs().Rename(s.Path("file").c_str(), s.Path("moved").c_str())); }},
    {"RenameAt", FsCall::RenameAt, true,
     [](Scene& s) { return long(fs().RenameAt(s.dirFd, "file", s.dirFd, "moved", RENAME_NOREPLACE)); }},
    {"Unlink", FsCall::Unlink, true, [](Scene& s) { return long(fs().Unlink(s.Path("file").c_str())); }},
    {"UnlinkAt", FsCall::UnlinkAt, true, [](Scene& s) { return long(fs().UnlinkAt(s.dirFd, "sub", AT_REMOVEDIR)); }},
    {"Lstat", FsCall::Lstat, true, [](Scene& s) { return long(fs().Lstat(s.Path("link").c_str(), &st)); }},
    {"Fstat", FsCall::Fstat, true, [](Scene& s) { return long(fs().Fstat(s.fileFd, &st)); }},
    {"FstatAt", FsCall::FstatAt, true,
     [](Scene& s) { return long(fs().FstatAt(s.dirFd, "link", &st, AT_SYMLINK_NOFOLLOW)); }},
    {"Statx", FsCall::Statx, true,
     [](Scene& s) { return long(fs().Statx(s.dirFd, "file", AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx)); }},
    {"Fstatfs", FsCall::Fstatfs, true, [](Scene& s) { return long(fs().Fstatfs(s.fileFd, &sfs)); }},
    {"Flock", FsCall::Flock, true, [](Scene& s) { return long(fs().Flock(s.fileFd, LOCK_EX | LOCK_NB)); }},
    {"Fchmod", FsCall::Fchmod, true, [](Scene& s) { return long(fs().Fchmod(s.fileFd, 0600)); }},
    {"Ftruncate", FsCall::Ftruncate, true, [](Scene& s) { return long(fs().Ftruncate(s.fileFd, 2)); }},
    {"Mkdir", FsCall::Mkdir, true, [](Scene& s) { return long(fs().Mkdir(s.Path("new").c_str(), 0755)); }},
    {"MkdirAt", FsCall::MkdirAt, true, [](Scene& s) { return long(fs().MkdirAt(s.dirFd, "new", 0755)); }},
    {"FdOpenDir", FsCall::FdOpenDir, false,
     [](Scene& s) {
       // A successful FdOpenDir takes its descriptor over, so it gets a duplicate of its own.
       // KeepDir closes that duplicate when the call fails.
       const int fd = ::dup(s.dirFd);
       return s.KeepDir(fs().FdOpenDir(fd), fd);
     }},
    // readdir ends with nullptr and errno untouched: a retry on a stale EINTR would never stop.
    {"ReadDir", FsCall::ReadDir, false, [](Scene& s) { return fs().ReadDir(s.listing) ? 0L : -1L; }},
    {"CloseDir", FsCall::CloseDir, false,
     [](Scene& s) { return long(fs().CloseDir(std::exchange(s.listing, nullptr))); }},
    {"ReadLink", FsCall::ReadLink, true,
     [](Scene& s) { return long(fs().ReadLink(s.Path("link").c_str(), buffer, sizeof buffer)); }},
    {"ReadLinkAt", FsCall::ReadLinkAt, true,
     [](Scene& s) { return long(fs().ReadLinkAt(s.dirFd, "link", buffer, sizeof buffer)); }},
    {"AccessAt", FsCall::AccessAt, true, [](Scene& s) { return long(fs().AccessAt(s.dirFd, "file", W_OK, 0)); }},
    {"Socket", FsCall::Socket, true, [](Scene& s) { return s.Keep(fs().Socket(AF_UNIX, SOCK_STREAM, 0)); }},
    {"Bind", FsCall::Bind, true,
     [](Scene& s) {
       return s.AtAddress("bound", [&](const sockaddr* a, socklen_t n) { return fs().Bind(s.unbound, a, n); });
     }},
    {"Listen", FsCall::Listen, true,
     [](Scene& s) {
       // Listening on a Unix socket without an address fails with EINVAL, so the socket is bound
       // first.
       s.AtAddress("bound", [&](const sockaddr* a, socklen_t n) { return ::bind(s.unbound, a, n); });
       return long(fs().Listen(s.unbound, 1));
     }},
    {"Accept", FsCall::Accept, true, [](Scene& s) { return s.Keep(fs().Accept(s.listener, SOCK_NONBLOCK)); }},
    // An interrupted connect goes on in the background: a retry would fail with EALREADY.
    {"Connect", FsCall::Connect, false,
     [](Scene& s) {
       // The backlog of 4 has room for this connection beside the one already waiting.
       return s.AtAddress("listening", [&](const sockaddr* a, socklen_t n) { return fs().Connect(s.unbound, a, n); });
     }},
    {"Send", FsCall::Send, true, [](Scene& s) { return long(fs().Send(s.client, "x", 1, MSG_NOSIGNAL)); }},
    {"GetSockOpt", FsCall::GetSockOpt, true,
     [](Scene& s) { return long(fs().GetSockOpt(s.client, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength)); }},
    // A retried poll would wait its whole timeout again: callers keep their own deadline.
    {"Poll", FsCall::Poll, false,
     [](Scene& s) {
       // The waiting connection makes the listener readable. With timeout 0 the call returns at
       // once, and 1 or 0 ready descriptors both count as success.
       ready = {s.listener, POLLIN, 0};
       return long(fs().Poll(&ready, 1, 0));
     }},
    {"Mmap", FsCall::Mmap, false,
     [](Scene&) {
       void* room = fs().Mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
       // mmap reports failure with MAP_FAILED, which is not a null pointer, so a null check would
       // miss it.
       if (room == MAP_FAILED) return -1L;
       ::munmap(room, 4096);
       return 0L;
     }},
    {"Munmap", FsCall::Munmap, false,
     [](Scene&) { return long(fs().Munmap(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), 4096)); }},
    // getuid cannot fail; the row lets a test pretend it did (and fail it as any other).
    {"GetUid", FsCall::GetUid, false, [](Scene&) { return fs().GetUid() == static_cast<uid_t>(-1) ? -1L : 0L; }},
    // A retried spawn could start the program twice.
    {"Spawn", FsCall::Spawn, false,
     [](Scene&) {
       // argv holds pointers to writable char, so the name is an array and not a string literal.
       char name[] = "true";
       char* argv[] = {name, nullptr};
       const pid_t pid = fs().Spawn("/bin/true", argv);
       // Reaps the child, which would otherwise stay a zombie while the tests run. Its exit status
       // does not matter here.
       if (pid > 0) ::waitpid(pid, nullptr, 0);
       return pid > 0 ? 0L : -1L;
     }},
};

class SeamCall : public ::testing::TestWithParam<CallCase> {
 protected:
  // Makes the row's call with its first attempt failing with errnum.
  long MakeFailingOnce(int errnum) {
    // Armed before the call, and for attempt 1 only, so a second attempt reaches the real system.
    faulty.FailNth(GetParam().call, 1, errnum);
    ScopedFileSystem use(faulty);
    // Cleared so that an errno left by the setup cannot pass for the one of this call.
    errno = 0;
    const long result = GetParam().make(scene);
    // Copied at once, because the end of the scope and the assertions may change errno.
    saved = errno;
    return result;
  }

  Scene scene;
  FaultInjectingFileSystem faulty;
  int saved = 0;
};

TEST_P(SeamCall, WorksOnTheRealFileSystem) {
  // The Scene constructor does not report errors; without this check a failed setup would look
  // like a failure of the call.
  ASSERT_TRUE(scene.listing != nullptr && scene.fileFd >= 0);
  EXPECT_NE(GetParam().make(scene), -1) << std::strerror(errno);
}

// EIO is not an interruption, so even the rows that retry EINTR must stop after one attempt.
TEST_P(SeamCall, AnInjectedFaultReachesTheCaller) {
  EXPECT_EQ(MakeFailingOnce(EIO), -1);
  EXPECT_EQ(saved, EIO);
  EXPECT_EQ(faulty.Count(GetParam().call), 1);
  // Exactly one entry: no other call was made to fail on the way.
  EXPECT_EQ(faulty.failed(), std::vector<FsCall>{GetParam().call});
}

// Open, for example, fails once, succeeds on attempt 2 and counts 2; Close counts 1 and returns -1
// with EINTR. Rename and Unlink can succeed the second time only because the injected failure did
// not touch the file.
TEST_P(SeamCall, AnInterruptionIsRetriedWhereARetryIsSafe) {
  const long result = MakeFailingOnce(EINTR);
  if (GetParam().retriesInterruption) {
    EXPECT_NE(result, -1) << std::strerror(saved);
    EXPECT_EQ(faulty.Count(GetParam().call), 2);
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(saved, EINTR);
    EXPECT_EQ(faulty.Count(GetParam().call), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, SeamCall, ::testing::ValuesIn(kCalls),
                         quilltest::RowName());

// A call added to the seam without a row above would go untested.
TEST(SeamCalls, EveryCallOfTheSeamHasARow) {
  for (FsCall call : kFsCalls) {
    // One matching row is enough; the order of the rows plays no part.
    const bool covered = std::any_of(std::begin(kCalls), std::end(kCalls), [&](const CallCase& c) { return c.call == call; });
    EXPECT_TRUE(covered) << FsCallName(call) << " has no row";
  }
}

}  // namespace
}  // namespace quill
