/*
 * Counts file system calls by kind and turns chosen ones into failures. The wrappers generated
 * from the call list ask Enter first, which logs the call and picks an errno; they then fail with
 * it or forward to the real call. FailEachCallInTurn reads that log from one undisturbed run and
 * replays the operation once per logged call.
 */
#include "support/fault_injection.h"

#include <cerrno>

#include "platform/errors.h"

namespace quill::testing {

void FaultInjectingFileSystem::FailNth(int n, int errnum, std::set<FsCall> kinds, bool sticky) {
  std::lock_guard lock(mutex_);
  faults_.push_back(Fault{std::move(kinds), n, errnum, sticky});
}

void FaultInjectingFileSystem::Reset() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  writeLimit_ = 0;
  calls_.clear();
  failed_.clear();
}

int FaultInjectingFileSystem::Count(FsCall kind) const { return CountOf({kind}); }

// An empty set counts nothing here, whereas in a Fault it matches every kind.
int FaultInjectingFileSystem::CountOf(const std::set<FsCall>& kinds) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (FsCall c : calls_) count += kinds.count(c) ? 1 : 0;
  return count;
}

int FaultInjectingFileSystem::Enter(FsCall kind) {
  std::lock_guard lock(mutex_);
  calls_.push_back(kind);
  int errnum = 0;
  for (Fault& f : faults_) {
    if (!f.kinds.empty() && !f.kinds.count(kind)) continue;
    // Every matching fault advances, even when an earlier one has already chosen the errno. With
    // n=1 and n=2 armed on one kind, the second call is therefore the second fault's own second,
    // and fails with its errno.
    ++f.seen;
    if (errnum == 0 && (f.seen == f.n || (f.sticky && f.seen > f.n))) errnum = f.errnum;
  }
  if (errnum != 0) failed_.push_back(kind);
  return errnum;
}

// A failed call does nothing but set errno, except the calls that act even
// when they fail (close really closes, as on Linux), so no test leaks.
#define QUILL_FS_CUT(count) Cut(count)
// errno is set after any real call made for acts, because that call may overwrite it.
#define QUILL_FS_CALL(Name, cname, Ret, fail, retry, acts, params, args) \
  Ret FaultInjectingFileSystem::Name params {                             \
    if (int e = Enter(FsCall::Name); e != 0) {                            \
      if (acts) FileSystem::Name args;                                    \
      errno = e;                                                          \
      return fail;                                                        \
    }                                                                     \
    return FileSystem::Name args;                                         \
  }
#include "platform/file_system_calls.h"
#undef QUILL_FS_CALL
#undef QUILL_FS_CUT

void FailEachCallInTurn(const std::function<void()>& setup, const std::function<void()>& operation,
                        const std::function<void(const FailedCallRun&)>& check, int errnum) {
  FaultInjectingFileSystem faulty;
  setup();
  {
    ScopedFileSystem use(faulty);
    operation();
  }
  // A copy, since calls() returns a reference to the vector that Reset empties below.
  const std::vector<FsCall> calls = faulty.calls();
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    // setup must restore the same starting state, or call n would no longer be the one logged as
    // calls[n - 1].
    setup();
    faulty.Reset();
    faulty.FailNth(static_cast<int>(n), errnum);
    // For n = 3 the failing call is calls[2], and before holds calls[0] and calls[1].
    FailedCallRun run{static_cast<int>(n), calls[n - 1], {calls.begin(), calls.begin() + (n - 1)}, false, 0};
    {
      ScopedFileSystem use(faulty);
      try {
        operation();
      } catch (const QuillError& e) {
        run.raised = true;
        run.errnum = e.errnum();
      }
    }
    check(run);
  }
}

}  // namespace quill::testing
