#pragma once
// A user of the machine other than the one running the tests, for the cases
// that a root run must act out against another user, and for the cases of a
// user's session that a root run must not play. ctest makes the user for the
// test programs that need one and removes it after them (the fixture
// throwaway_user of tests/CMakeLists.txt, which names it for the build).
#include <sys/types.h>

#include <optional>
#include <string>

namespace quill::testing {

struct OtherUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The throw-away user; nullopt, with why, where the tests cannot act as
// another user (not root, or no such user could be made).
std::optional<OtherUser> ThrowAwayUser(std::string* why);

// This process becomes the user for good (groups, group, user); false when
// the kernel refuses. Also forgets the runtime folder and the session bus of
// the user it was.
bool BecomeUser(const OtherUser& user);

}  // namespace quill::testing
