#pragma once
// A user of its own for a test, made with useradd and removed with userdel
// when the test ends: the other side of the cases of root against a user.
// Where no user can be made (not root, no useradd), available() is false and
// reason() says why, for the test to skip with.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace quill::testing {

class ThrowAwayUser {
 public:
  ThrowAwayUser();
  ~ThrowAwayUser();
  ThrowAwayUser(const ThrowAwayUser&) = delete;
  ThrowAwayUser& operator=(const ThrowAwayUser&) = delete;

  bool available() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // Gives path (itself, never what a link points to) to this user.
  void Own(const std::string& path) const;
  // Runs body in a child process with this user's ids and returns what it returned.
  std::string RunAs(const std::function<std::string()>& body) const;
  // Starts body in a child process with this user's ids; Stop ends it.
  pid_t StartAs(const std::function<void()>& body) const;
  static void Stop(pid_t child);

 private:
  std::string name_, reason_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// The user that ctest makes for the test programs that play a user's session
// (the fixture throwaway_user of tests/CMakeLists.txt names it for the build);
// nullopt, with why, where the tests cannot act as another user.
struct OtherUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<OtherUser> FixtureUser(std::string* why);

// This process becomes the user for good (groups, group, user); false when
// the kernel refuses. Also forgets the runtime folder and the session bus of
// the user it was.
bool BecomeUser(const OtherUser& user);

}  // namespace quill::testing
