#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace quill {
namespace {

// Short enough that a lock given up is taken at once, long enough to cost nothing.
constexpr std::uint32_t kPauseMs = 50;

LockWaitNotice* g_notice = nullptr;

// An flock without waiting: true when taken, false when held elsewhere.
bool TryLock(int fd, LockKind kind) {
  if (fs().Flock(fd, (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) ThrowPlatformError(errno);
  return false;
}

}  // namespace

void SetLockWaitNotice(LockWaitNotice* notice) { g_notice = notice; }

ScopedLockWaitNotice::ScopedLockWaitNotice(LockWaitNotice& notice) : previous_(std::exchange(g_notice, &notice)) {}
ScopedLockWaitNotice::~ScopedLockWaitNotice() { g_notice = previous_; }

LockWait::~LockWait() {
  if (told_ && g_notice) g_notice->WaitOver();
}

bool LockWait::Pause() {
  if (!told_) {
    told_ = true;
    start_ = clock().TickCount();
    if (g_notice) g_notice->Waiting(path_);
  }
  const std::uint32_t spent = clock().TickCount() - start_;  // wraps modulo 2^32
  if (spent >= kLockWaitMs) return false;
  fs().Poll(nullptr, 0, static_cast<int>(std::min(kPauseMs, kLockWaitMs - spent)));
  return true;
}

void LockWait::GiveUp() const { ThrowLockTimedOut(path_); }

void ThrowLockTimedOut(const std::string& path) {
  throw QuillError(ErrorKind::Lock, Message(MessageId::LockTimedOut, path, kLockWaitSeconds));
}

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
  wait.GiveUp();
}

}  // namespace quill
