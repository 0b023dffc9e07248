#pragma once
// A file system whose pauses (a poll without descriptors) move a ManualClock
// on by their timeout instead of sleeping, so a wait of kLockWaitMs passes at
// once; afterPause may act meanwhile, as the holder of a lock would.
#include <functional>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace quill::testing {

class ClockedPauses : public FileSystem {
 public:
  explicit ClockedPauses(ManualClock& clock) : clock_(clock) {}
  int Poll(struct pollfd* fds, nfds_t count, int timeoutMs) override {
    if (count != 0) return FileSystem::Poll(fds, count, timeoutMs);
    clock_.AdvanceTicks(static_cast<std::uint32_t>(timeoutMs));
    ++pauses;
    if (afterPause) afterPause(pauses);
    return 0;
  }

  int pauses = 0;
  std::function<void(int pauses)> afterPause;

 private:
  ManualClock& clock_;
};

}  // namespace quill::testing
