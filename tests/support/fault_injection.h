#pragma once
// A file system that forwards to the real one, counts every call by kind and
// makes chosen calls fail with a chosen errno, so a test can first count the
// calls of an operation and then fail each of them in turn:
//
//   FailEachCallInTurn(ResetFiles, Operation, [](const FailedCallRun& run) {
//     ... check what a failure of call run.n leaves ...
//   });
//
// or by hand with FaultInjectingFileSystem, FailNth and ScopedFileSystem.
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quill::testing {

using quill::FsCallName;

class FaultInjectingFileSystem : public FileSystem {
 public:
  // Fails the nth call (counted from 1) among the calls of the given kinds;
  // an empty set counts every call. With sticky, every later call of those
  // kinds fails too. Several faults may be armed at once.
  void FailNth(int n, int errnum, std::set<FsCall> kinds = {}, bool sticky = false);
  void FailNth(FsCall kind, int n, int errnum, bool sticky = false) { FailNth(n, errnum, {kind}, sticky); }

  // Lets every write and pwrite that does not fail write at most this many
  // bytes (0: no limit), as a full disk or a signal may cut a write short.
  // An armed EINTR is retried by fs() like a real one, so it shows in the
  // counts as two calls.
  void LimitWrites(std::size_t bytes) { writeLimit_.store(bytes); }

  // Forgets the armed faults, the counts and the write limit.
  void Reset();

  int Count(FsCall kind) const;
  int CountOf(const std::set<FsCall>& kinds) const;
  int TotalCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_.size());
  }
  // Every call made, in order (read once the calls are over: the deleter's
  // workers call from several threads, which the counting above allows).
  const std::vector<FsCall>& calls() const { return calls_; }
  // The calls that were made to fail, in order.
  const std::vector<FsCall>& failed() const { return failed_; }

#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) Ret Name params override;
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL

 private:
  struct Fault {
    std::set<FsCall> kinds;
    int n;
    int errnum;
    bool sticky;
    int seen = 0;
  };
  // Records the call; returns the errno it must fail with, or 0 to forward it.
  int Enter(FsCall kind);

  std::size_t Cut(std::size_t count) const {
    const std::size_t limit = writeLimit_.load();
    return limit && count > limit ? limit : count;
  }

  mutable std::mutex mutex_;  // the faults and the records of calls
  std::vector<Fault> faults_;
  std::atomic<std::size_t> writeLimit_ = 0;
  std::vector<FsCall> calls_;
  std::vector<FsCall> failed_;
};

// One run of FailEachCallInTurn: which call failed and what the operation did.
struct FailedCallRun {
  int n;                       // the failing call, counted from 1
  FsCall call;                 // its kind
  std::vector<FsCall> before;  // the calls that succeeded before it
  bool raised;                 // the operation raised a QuillError
  int errnum;                  // that error's errno (0 when none)
};

// Runs operation once to count its calls, then once per call with that call
// failing with errnum. setup runs before every run with the real file system;
// check judges each failing run. Errors other than QuillError fail the test.
void FailEachCallInTurn(const std::function<void()>& setup, const std::function<void()>& operation,
                        const std::function<void(const FailedCallRun&)>& check, int errnum = EIO);

// Installs a file system for the scope and restores the previous one after.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fileSystem) : previous_(&CurrentFileSystem()) { SetFileSystem(&fileSystem); }
  ~ScopedFileSystem() { SetFileSystem(previous_); }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace quill::testing
