// The room under ulimit -v, checked in a child whose limit the test sets: an
// inaccessible, uncommitted mapping still counts against the limit, so the
// check sees what the libraries would run into.
#include "platform/address_space.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// HasAddressSpaceFor(bytes) in a child limited to what it uses now plus headroom.
bool RoomUnderALimit(std::size_t headroom, std::size_t bytes) {
  const pid_t child = fork();
  if (child == 0) {
    long pages = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
      if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
      fclose(statm);
    }
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{now + headroom, now + headroom};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    _exit(HasAddressSpaceFor(bytes) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the child could not set its limit";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AddressSpace, TheRoomIsWhatTheLimitLeaves) {
  EXPECT_TRUE(RoomUnderALimit(96 * kMiB, 64 * kMiB));
  EXPECT_FALSE(RoomUnderALimit(32 * kMiB, 64 * kMiB));
  EXPECT_TRUE(HasAddressSpaceFor(64 * kMiB));  // no limit here
}

}  // namespace
}  // namespace quill::testing
