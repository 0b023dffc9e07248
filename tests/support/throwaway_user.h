#pragma once
// A user of its own for a test, made with useradd and removed with userdel
// when the test ends: the other side of the cases of root against a user.
// Where no user can be made (not root, no useradd), available() is false and
// reason() says why, for the test to skip with.
#include <sys/types.h>

#include <functional>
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

}  // namespace quill::testing
