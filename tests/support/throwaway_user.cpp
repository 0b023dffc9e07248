#include "support/throwaway_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quill::testing {

std::optional<OtherUser> ThrowAwayUser(std::string* why) {
  if (geteuid() != 0) {
    if (why) *why = "needs root to act as another user";
    return std::nullopt;
  }
  // The build names it; QUILL_TEST_USER may name another.
  const char* name = std::getenv("QUILL_TEST_USER");
  if (!name || !*name) name = QUILL_TEST_USER;
  const passwd* entry = getpwnam(name);
  if (!entry || entry->pw_uid == 0) {
    if (why) *why = std::string("the throw-away user ") + name + " could not be made (useradd refused)";
    return std::nullopt;
  }
  return OtherUser{name, entry->pw_uid, entry->pw_gid};
}

bool BecomeUser(const OtherUser& user) {
  if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
      setresuid(user.uid, user.uid, user.uid) != 0)
    return false;
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("HOME", "/nonexistent", 1);
  return true;
}

}  // namespace quill::testing
