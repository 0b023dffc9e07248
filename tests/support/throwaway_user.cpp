/*
 * Makes accounts with useradd, removes them with userdel and runs test code under another user's
 * ids. The constructor leaves either the new account's ids or a reason, and the destructor removes
 * the account as long as name_ is set. RunAs and StartAs change ids in a forked child, so the test
 * process stays root and can still clean up, while BecomeUser changes the calling process itself.
 */
#include "support/throwaway_user.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quill::testing {

namespace {

// The exit status of the program, its output thrown away; -1 when it could not start.
int Command(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; the constructor reads 127 as a missing useradd. _exit leaves
    // out the exit handlers and stdio buffers copied from the test.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// useradd and userdel answer 10 while another one holds /etc/passwd: tests
// run side by side, so they try again.
int CommandWhileLocked(const std::vector<std::string>& argv) {
  int status = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    status = Command(argv);
    if (status != 10) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return status;
}

// Groups and group go first, because setuid gives away the privilege they need. A refusal ends the
// child with 126 before body can run with root's ids left over.
void TakeIds(uid_t uid, gid_t gid) {
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
}

}  // namespace

ThrowAwayUser::ThrowAwayUser() {
  if (geteuid() != 0) {
    reason_ = "making a user of its own needs root";
    return;
  }
  static std::atomic<int> made{0};
  // The process id keeps tests that run side by side apart, the counter the users of one process:
  // qstest4321x0, then qstest4321x1.
  name_ = "qstest" + std::to_string(getpid()) + "x" + std::to_string(made++);
  const int status = CommandWhileLocked({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                                         "/nonexistent", "--shell", "/usr/sbin/nologin", name_});
  if (status != 0) {
    reason_ = status == 127 || status == -1 ? "useradd is not installed" : "useradd refused to make a user";
    // An empty name_ keeps the destructor from running userdel for an account that was not made.
    name_.clear();
    return;
  }
  const passwd* pw = getpwnam(name_.c_str());
  if (pw == nullptr) {
    // name_ stays set here, so the destructor still runs userdel for it.
    reason_ = "useradd made no user that getpwnam finds";
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
}

ThrowAwayUser::~ThrowAwayUser() {
  if (!name_.empty()) CommandWhileLocked({"userdel", name_});
}

void ThrowAwayUser::Own(const std::string& path) const {
  if (lchown(path.c_str(), uid_, gid_) != 0) throw std::runtime_error("lchown failed: " + path);
}

// Reads the pipe to its end before waiting: a child with more to say than the pipe holds would
// block in write and never exit.
std::string ThrowAwayUser::RunAs(const std::function<std::string()>& body) const {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(out[0]);
    TakeIds(uid_, gid_);
    const std::string said = body();
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t n = write(out[1], said.data() + done, said.size() - done);
      if (n <= 0) _exit(125);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  // Otherwise the parent would hold a write end itself, and read would never come to the end of
  // the pipe.
  close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += "\n(the child did not end well)";
  return said;
}

pid_t ThrowAwayUser::StartAs(const std::function<void()>& body) const {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    TakeIds(uid_, gid_);
    body();
    _exit(0);
  }
  return pid;
}

void ThrowAwayUser::Stop(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<OtherUser> FixtureUser(std::string* why) {
  if (geteuid() != 0) {
    if (why) *why = "needs root to act as another user";
    return std::nullopt;
  }
  // The build names it; QUILL_TEST_USER may name another.
  const char* name = std::getenv("QUILL_TEST_USER");
  if (!name || !*name) name = QUILL_TEST_USER;
  const passwd* entry = getpwnam(name);
  // Root is refused as the other user, since the tests need a side without its rights.
  if (!entry || entry->pw_uid == 0) {
    if (why) *why = std::string("the throw-away user ") + name + " could not be made (useradd refused)";
    return std::nullopt;
  }
  return OtherUser{name, entry->pw_uid, entry->pw_gid};
}

bool BecomeUser(const OtherUser& user) {
  // Real, effective and saved ids all change, so the process cannot go back to root.
  if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
      setresuid(user.uid, user.uid, user.uid) != 0)
    return false;
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("HOME", "/nonexistent", 1);
  return true;
}

}  // namespace quill::testing
