#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/deadline.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace quill {
namespace {

// Short enough that a lock given up is taken at once, long enough to cost nothing.
constexpr int kPauseMs = 50;

LockWaitNotice* g_notice = nullptr;

// An flock without waiting: true when taken, false when held elsewhere.
bool TryLock(int fd, LockKind kind) {
  if (fs().Flock(fd, (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) ThrowPlatformError(errno);
  return false;
}

// One wait for a lock that someone else holds, made just before its first
// pause: paused through the seam and bounded by kLockWaitMs of clock(). The
// notice hears of it at the first pause and when the wait is destroyed.
class LockWait {
 public:
  explicit LockWait(const std::string& path) : path_(path), deadline_(static_cast<int>(kLockWaitMs)) {}
  ~LockWait() {
    if (told_ && g_notice) g_notice->WaitOver();
  }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  // Pauses before the next try; false, without pausing, once the wait ran out.
  bool Pause() {
    if (!told_) {
      told_ = true;
      if (g_notice) g_notice->Waiting(path_);
    }
    const int left = deadline_.Left();
    if (left == 0) return false;
    fs().Poll(nullptr, 0, std::min(kPauseMs, left));
    return true;
  }

 private:
  const std::string& path_;
  const Deadline deadline_;
  bool told_ = false;
};

}  // namespace

void SetLockWaitNotice(LockWaitNotice* notice) { g_notice = notice; }

ScopedLockWaitNotice::ScopedLockWaitNotice(LockWaitNotice& notice) : previous_(std::exchange(g_notice, &notice)) {}
ScopedLockWaitNotice::~ScopedLockWaitNotice() { g_notice = previous_; }

void LockFile(int fd, const std::string& path, LockKind kind) {
  struct stat st {};
  if (fs().Fstat(fd, &st) < 0) ThrowPlatformError(errno);
  if (st.st_uid != fs().GetUid()) throw QuillError(ErrorKind::Lock, Message(MessageId::LockOfOtherUser, path));
  // Whoever may open the file may lock it; a file made before the rule was 0644.
  // A failure changes nothing that matters: the wait below is bounded anyway.
  if (kind == LockKind::Exclusive && (st.st_mode & 077)) fs().Fchmod(fd, st.st_mode & 0700);
  if (TryLock(fd, kind)) return;
  LockWait wait(path);
  while (wait.Pause())
    if (TryLock(fd, kind)) return;
  throw QuillError(ErrorKind::Lock, Message(MessageId::LockTimedOut, path, kLockWaitSeconds));
}

}  // namespace quill
