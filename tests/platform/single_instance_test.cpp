/*
 * Puts the choice of a runtime folder and the claim to be the first start through real folders,
 * sockets and locks. The folder table arranges one XDG_RUNTIME_DIR per row and checks what
 * FindRuntimeFolder returns. The Starts fixture makes a fit folder, and its tests then claim the
 * place in it and hand requests from a later start to the first. Both ends live in this one
 * process, so a handover needs two threads. Where a test needs a broken or foreign first start, it
 * plays that part itself with a bare socket or an flock on quillconf.lock.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::MakeDirs;
using testing::TempDir;
using std::chrono::steady_clock;

// Serves as both user and group id. The expected reasons in kFolders spell the number out, so
// change them together.
constexpr uid_t kOtherUser = 65534;

// Asks for the effective user, the one that counts when a file is given away. Tests that need it
// skip for an ordinary user instead of failing.
bool CanChown() { return geteuid() == 0; }

// A socket bound at path; listening when listen is true, else left as a
// crashed program leaves it: a socket file nobody serves.
int BoundSocket(const std::string& path, bool listen) {
  // The caller closes the descriptor. Closing does not remove the socket file, which is how a
  // leftover of a crash is made.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the last byte is never written, so the path stays NUL-terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  // With a backlog the kernel completes connections that nobody accepts; the test of a first start
  // that hangs depends on it.
  if (listen) ::listen(fd, 4);
  return fd;
}

// ---- the runtime folder ----

struct FolderCase : quilltest::NamedRow {
  // An empty string stands for an unset variable.
  std::function<std::string(const TempDir&)> arrange;  // the XDG_RUNTIME_DIR to try
  bool needsChown;
  const char* why;  // in the reason; nullptr when the folder is fit
};

// The rows that make a folder set its mode with chmod, so the umask has no say. Each unfit folder
// is right in every respect but one, so the reason can come only from that flaw.
const FolderCase kFolders[] = {
    {"OwnFolder",
     [](const TempDir& t) {
       MakeDirs(t / "run");
       chmod((t / "run").c_str(), 0700);
       return t / "run";
     },
     false, nullptr},
    {"Unset", [](const TempDir&) { return std::string(); }, false, "not set"},
    {"Relative", [](const TempDir&) { return std::string("run/user"); }, false, "not an absolute path"},
    {"Missing", [](const TempDir& t) { return t / "none"; }, false, "No such file"},
    {"OpenToOthers",
     [](const TempDir& t) {
       MakeDirs(t / "run");
       chmod((t / "run").c_str(), 0755);
       return t / "run";
     },
     false, "open to other users"},
    {"ALinkToAFolder",
     [](const TempDir& t) {
       MakeDirs(t / "run");
       chmod((t / "run").c_str(), 0700);
       // The target would be accepted under its own name, so the refusal must come from the link
       // itself.
       symlink((t / "run").c_str(), (t / "link").c_str());
       return t / "link";
     },
     false, "not a folder"},
    // A root run that inherited a user's environment, say through sudo.
    {"AnotherUsersFolder",
     [](const TempDir& t) {
       MakeDirs(t / "run");
       chmod((t / "run").c_str(), 0700);
       chown((t / "run").c_str(), kOtherUser, kOtherUser);
       return t / "run";
     },
     true, "belongs to user 65534"},
    {"OurFolderInItIsAnotherUsers",
     [](const TempDir& t) {
       MakeDirs(t / "run/quillsweep");
       chmod((t / "run").c_str(), 0700);
       chmod((t / "run/quillsweep").c_str(), 0700);
       // The outer folder stays ours, so only a check of the inner one can give this reason.
       chown((t / "run/quillsweep").c_str(), kOtherUser, kOtherUser);
       return t / "run";
     },
     true, "belongs to user 65534"},
    {"OurFolderInItIsALink",
     [](const TempDir& t) {
       MakeDirs(t / "run");
       MakeDirs(t / "elsewhere");
       chmod((t / "run").c_str(), 0700);
       symlink((t / "elsewhere").c_str(), (t / "run/quillsweep").c_str());
       return t / "run";
     },
     false, "not a folder"},
};

class RuntimeFolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RuntimeFolderRule, IsUsedOnlyWhenItIsTheUsersOwn) {
  if (GetParam().needsChown && !CanChown()) GTEST_SKIP() << "giving a folder to another user needs root";
  TempDir temp;
  const std::string runtime = GetParam().arrange(temp);
  // Turns the empty string of the Unset row into the null pointer that getenv gives for a variable
  // that is not there.
  const RuntimeFolder folder = FindRuntimeFolder(runtime.empty() ? nullptr : runtime.c_str());
  if (!GetParam().why) {
    // No fit row makes quillsweep beforehand, so the lstat below also shows that FindRuntimeFolder
    // created it.
    EXPECT_EQ(folder.path, runtime + "/quillsweep") << folder.why;
    struct stat st;
    ASSERT_EQ(lstat(folder.path.c_str(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits, so any of them would fail the comparison
    // as well.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  } else {
    EXPECT_EQ(folder.path, "");
    EXPECT_NE(folder.why.find(GetParam().why), std::string::npos) << folder.why;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, RuntimeFolderRule, ::testing::ValuesIn(kFolders), quilltest::RowName());

// ---- the starts ----

class Starts : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may take folder.path as
  // filled.
  void SetUp() override {
    MakeDirs(temp / "run");
    chmod((temp / "run").c_str(), 0700);
    folder = FindRuntimeFolder((temp / "run").c_str());
    ASSERT_FALSE(folder.path.empty()) << folder.why;
  }
  // The place is held for as long as the returned object lives, so a test must keep it in a
  // variable to stay first.
  SingleInstance Claim() { return SingleInstance::Claim(folder, "quillconf"); }
  // The file name follows the name passed in Claim; the tests place their own sockets at this
  // path.
  std::string SocketPath() const { return folder.path + "/quillconf.socket"; }

  // Hands request from a later start while the first takes requests until one comes.
  SingleInstance::Handed HandTo(SingleInstance& first, const InstanceRequest& request,
                                std::optional<InstanceRequest>& taken) {
    // The caller's first must still be alive here, or this claim would itself become the first.
    SingleInstance later = Claim();
    EXPECT_EQ(later.role(), InstanceRole::Later);
    // Hand blocks until it is answered or 3000 ms have passed, so it runs on its own thread while
    // this one plays the first start. Capturing by reference holds because get() below waits for
    // the thread before the locals go.
    auto handing = std::async(std::launch::async, [&] { return later.Hand(request, 3000); });
    const auto until = steady_clock::now() + std::chrono::seconds(3);
    while (!taken && steady_clock::now() < until) {
      pollfd ready{first.listener(), POLLIN, 0};
      // Waits in slices of 100 ms, so the loop looks at its deadline again even when nobody
      // connects.
      if (::poll(&ready, 1, 100) > 0) taken = first.TakeRequest(1000);
    }
    return handing.get();
  }

  TempDir temp;
  RuntimeFolder folder;
};

TEST_F(Starts, TheSecondStartHandsItsRequestToTheFirst) {
  SingleInstance first = Claim();
  ASSERT_EQ(first.role(), InstanceRole::First) << first.note();
  std::optional<InstanceRequest> taken;
  const SingleInstance::Handed handed = HandTo(first, {"history 2026-12-20", "launcher-token_TIME42"}, taken);
  EXPECT_EQ(handed.delivery, SingleInstance::Delivery::Answered) << handed.why;
  // Both starts run in this process, so the peer's process id is our own.
  EXPECT_EQ(handed.peer, getpid());
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->command, "history 2026-12-20");
  EXPECT_EQ(taken->token, "launcher-token_TIME42");
  // Nothing else waits.
  EXPECT_FALSE(first.TakeRequest(100).has_value());
}

TEST_F(Starts, ASocketLeftByACrashedStartDoesNotStopTheNextOne) {
  // Binding to a path that exists fails, so the next start can only become first by clearing this
  // file away.
  close(BoundSocket(SocketPath(), /*listen=*/false));
  SingleInstance first = Claim();
  ASSERT_EQ(first.role(), InstanceRole::First) << first.note();
  std::optional<InstanceRequest> taken;
  // The role alone would not show that the new socket is served, so a request goes through it too.
  EXPECT_EQ(HandTo(first, {"show", ""}, taken).delivery, SingleInstance::Delivery::Answered);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->command, "show");
}

TEST_F(Starts, TheFirstStartsEndFreesThePlaceForTheNext) {
  {
    // The inner block ends the claim's life, and its destructor has to give up both the socket and
    // the place.
    SingleInstance first = Claim();
    ASSERT_EQ(first.role(), InstanceRole::First);
  }
  EXPECT_FALSE(testing::Exists(SocketPath())) << "the socket goes with its start";
  EXPECT_EQ(Claim().role(), InstanceRole::First);
}

TEST_F(Starts, StartsAtTheSameMomentEndWithOneFirst) {
  constexpr int kStarts = 8;
  std::atomic<int> ready{0};
  std::vector<std::future<SingleInstance>> starts;
  for (int i = 0; i < kStarts; ++i)
    starts.push_back(std::async(std::launch::async, [&] {
      // Each thread counts itself in and spins until all eight are there, so the claims overlap
      // instead of running one after another. This needs a thread per start, which
      // std::launch::async gives.
      ++ready;
      while (ready < kStarts) std::this_thread::yield();
      return Claim();
    }));
  // Keeps every claim alive until the count is done; one destroyed early would free the place for
  // another.
  std::vector<SingleInstance> claims;
  for (auto& s : starts) claims.push_back(s.get());
  int first = 0, later = 0;
  for (const SingleInstance& c : claims) (c.role() == InstanceRole::First ? first : later)++;
  EXPECT_EQ(first, 1);
  EXPECT_EQ(later, kStarts - 1);
}

// Every wait of a later start ends: a first start that never listens, one that
// never answers. The deadline is short; the check is that it returns at all.
TEST_F(Starts, ALaterStartWaitsForAFirstThatDoesNotAnswerOnlyUntilItsDeadline) {
  // Plays a first start that holds the lock but has no socket yet. An flock belongs to the open
  // file, not to the process, so Claim conflicts with it even from here.
  const int lock = open((folder.path + "/quillconf.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  SingleInstance later = Claim();
  ASSERT_EQ(later.role(), InstanceRole::Later);

  // Spans both calls of Hand below: about 2 x 300 ms of waiting against a limit of 5 s.
  const auto before = steady_clock::now();
  SingleInstance::Handed handed = later.Hand({"show", ""}, 300);
  EXPECT_EQ(handed.delivery, SingleInstance::Delivery::NoOne);
  EXPECT_NE(handed.why.find("no socket"), std::string::npos) << handed.why;

  const int hung = BoundSocket(SocketPath(), /*listen=*/true);  // listens, never accepts
  handed = later.Hand({"show", ""}, 300);
  // The connection succeeds through the backlog, so this is NotAnswered and no longer NoOne.
  EXPECT_EQ(handed.delivery, SingleInstance::Delivery::NotAnswered) << handed.why;
  EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(5));
  close(hung);
  close(lock);
}

TEST_F(Starts, ARequestThatDoesNotComeWholeInTimeIsDropped) {
  SingleInstance first = Claim();
  ASSERT_EQ(first.role(), InstanceRole::First);
  // The first text stops before any newline; the second has its newlines but a control byte ahead
  // of them.
  for (const char* bytes : {"show", "show\x01\n\n"}) {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_GT(::write(client, bytes, std::strlen(bytes)), 0);
    // The client stays open during the call, so the end of the connection cannot be what stops the
    // wait; the 200 ms must. One thread is enough, because the connection and its bytes already
    // wait in the kernel.
    EXPECT_FALSE(first.TakeRequest(200).has_value()) << bytes;
    close(client);
  }
}

TEST_F(Starts, ASocketOrLockOfAnotherUserIsNeverUsed) {
  if (!CanChown()) GTEST_SKIP() << "giving a file to another user needs root";
  {
    // A socket of someone else where ours would be: the first start leaves it and runs alone.
    const int theirs = BoundSocket(SocketPath(), /*listen=*/true);
    chown(SocketPath().c_str(), kOtherUser, kOtherUser);
    SingleInstance first = Claim();
    EXPECT_EQ(first.role(), InstanceRole::Alone);
    EXPECT_NE(first.note().find("not a socket of your own"), std::string::npos) << first.note();
    EXPECT_TRUE(testing::Exists(SocketPath()));

    // A later start does not talk to it either.
    const int lock = open((folder.path + "/quillconf.lock").c_str(), O_RDWR | O_CLOEXEC);
    // LOCK_NB makes a lock still held by the Alone start fail at once instead of hanging the test.
    // The file is opened without O_CREAT, so the claim above must have left it there. From here on
    // this lock plays the first start.
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "an Alone start keeps no lock";
    SingleInstance later = Claim();
    ASSERT_EQ(later.role(), InstanceRole::Later);
    const SingleInstance::Handed handed = later.Hand({"show", ""}, 300);
    EXPECT_EQ(handed.delivery, SingleInstance::Delivery::NoOne);
    EXPECT_NE(handed.why.find("not a socket of your own"), std::string::npos) << handed.why;
    close(lock);
    close(theirs);
    // The foreign socket has to go before the second half, where the lock file alone must cause
    // the refusal.
    unlink(SocketPath().c_str());
  }
  chown((folder.path + "/quillconf.lock").c_str(), kOtherUser, kOtherUser);
  const SingleInstance claim = Claim();
  EXPECT_EQ(claim.role(), InstanceRole::Alone);
  EXPECT_NE(claim.note().find("not a file of your own"), std::string::npos) << claim.note();
}

}  // namespace
}  // namespace quill
