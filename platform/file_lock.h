#pragma once
// The locks of the programs' own files: the day's log, SaveDate.lst, the
// conversion lock beside the settings store and the store itself. Whoever
// holds one may hold it for as long as they like, so every wait ends after
// kLockWaitMs of clock(), and a file that is not the running user's own is
// never locked at all: another user could hold it forever.
#include <cstdint>
#include <string>

namespace quill {

// The longest wait for any lock.
inline constexpr std::uint32_t kLockWaitMs = 30'000;
inline constexpr int kLockWaitSeconds = static_cast<int>(kLockWaitMs / 1000);

enum class LockKind { Shared, Exclusive };

// Told when a wait for a lock begins (once per wait, before it first pauses)
// and when that wait is over, with or without the lock. A program sets one
// at start (the strip's label, a line on stderr); by default nobody is told.
class LockWaitNotice {
 public:
  virtual ~LockWaitNotice() = default;
  virtual void Waiting(const std::string& path) = 0;
  virtual void WaitOver() = 0;
};
// nullptr: nobody. Not thread-safe: set it before work starts.
void SetLockWaitNotice(LockWaitNotice* notice);

// Installs notice for the scope and puts back the one before after.
class ScopedLockWaitNotice {
 public:
  explicit ScopedLockWaitNotice(LockWaitNotice& notice);
  ~ScopedLockWaitNotice();
  ScopedLockWaitNotice(const ScopedLockWaitNotice&) = delete;
  ScopedLockWaitNotice& operator=(const ScopedLockWaitNotice&) = delete;

 private:
  LockWaitNotice* previous_;
};

// Takes a flock of kind on fd, the open file at path. A file of another user
// is refused (ErrorKind::Lock); one that others may open is narrowed to its
// owner's rights first when the lock is exclusive (a reader changes
// nothing); a lock held elsewhere is waited for as LockWait says, then
// refused (ErrorKind::Lock naming path). Other failures raise the platform
// error.
void LockFile(int fd, const std::string& path, LockKind kind);

}  // namespace quill
