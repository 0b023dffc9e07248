// Every lock of the programs' files is bounded in time and taken only on the
// user's own file; the holder here is another open file description of the
// same file, which flock treats as another program.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/program_file.h"
#include "support/clocked_pauses.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

// Only has to differ from root, under which the tests using it run; chown takes the number whether
// or not such an account exists.
constexpr uid_t kOtherUser = 65534;

// Keeps the calls in order, so a test can tell that a wait was announced once and ended once.
class RecordingNotice : public LockWaitNotice {
 public:
  void Waiting(const std::string& path) override { told.push_back("waiting " + path); }
  void WaitOver() override { told.push_back("over"); }
  std::vector<std::string> told;
};

// The lock another program holds on path through an open file of its own.
class Holder {
 public:
  // LOCK_NB makes a lock that cannot be had fail the test instead of hanging it. Reading rights
  // are enough, as flock does not ask for write access even for LOCK_EX.
  Holder(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, operation | LOCK_NB), 0);
  }
  ~Holder() { LetGo(); }
  void LetGo() {
    // Closing the only descriptor releases the lock. The -1 left behind makes a second call, such
    // as the destructor's, do nothing.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// Whether a lock of kind could be had on path by another program right now.
bool Free(const std::string& path, int operation) {
  // The probe may take the lock itself, and the close below gives it back. If the open fails,
  // flock fails too and the answer is false.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = ::flock(fd, operation | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

class LockTest : public ::testing::Test {
 protected:
  LockTest() {
    SetClock(&clock);
    SetLockWaitNotice(&notice);
    WriteFile(path, "");
  }
  // Runs before the members are destroyed, so the clock and the notice are unregistered while they
  // still exist.
  ~LockTest() override {
    SetLockWaitNotice(nullptr);
    SetClock(nullptr);
  }

  TempDir dir;
  const std::string path = dir / "SaveDate.lst";
  ManualClock clock{0, 1000};
  RecordingNotice notice;
  // Built from clock, so it must stay declared below it.
  ClockedPauses pauses{clock};
};

struct WaitRow : quilltest::NamedRow {
  int held;            // 0: nobody holds it; else LOCK_SH or LOCK_EX
  LockKind wanted;
  int releasedAfter;   // pauses until the holder lets go; -1: never
  bool taken;
  std::uint32_t waitedMs;
};

class LockWaitTable : public LockTest, public ::testing::WithParamInterface<WaitRow> {};

TEST_P(LockWaitTable, WaitsAtMostTheBoundAndSaysWhatFor) {
  const WaitRow& row = GetParam();
  std::optional<Holder> holder;
  if (row.held) holder.emplace(path, row.held);
  // Pauses count from 1, so a row with 3 frees the file during the third pause and the next try
  // gets it; -1 never matches. Resetting the optional destroys the Holder, which closes its file.
  pauses.afterPause = [&](int n) {
    if (n == row.releasedAfter) holder.reset();
  };
  const Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  const std::uint32_t start = clock.TickCount();
  bool taken = false;
  {
    ScopedFileSystem use(pauses);
    try {
      LockFile(fd.get(), path, row.wanted);
      taken = true;
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Lock);
      EXPECT_EQ(e.message().Japanese(), JapaneseText(MessageId::LockTimedOut, path, 30));
      EXPECT_NE(e.message().In(Language::English).find(path), std::string::npos);
    }
  }
  EXPECT_EQ(taken, row.taken);
  EXPECT_EQ(clock.TickCount() - start, row.waitedMs);
  // A wait is told once however many pauses it takes, and its end is told even when the lock is
  // given up. A lock had at once tells nothing.
  const std::vector<std::string> told =
      row.waitedMs ? std::vector<std::string>{"waiting " + path, "over"} : std::vector<std::string>{};
  EXPECT_EQ(notice.told, told);
  if (taken) {
    // LOCK_EX conflicts with shared and exclusive locks alike, so one probe serves both kinds.
    EXPECT_FALSE(Free(path, LOCK_EX));
  }
}

// Each pause is 50 ms on the manual clock: 3 pauses make 150 ms, 10 make 500. In the last row the
// holder lets go in the very pause that reaches the bound, the 600th for thirty seconds, so the
// lock must be tried once more before giving up.
INSTANTIATE_TEST_SUITE_P(
    Holders, LockWaitTable,
    ::testing::Values(WaitRow{{"AFreeFileIsLockedAtOnce"}, 0, LockKind::Exclusive, -1, true, 0},
                      WaitRow{{"ReadersShareAtOnce"}, LOCK_SH, LockKind::Shared, -1, true, 0},
                      WaitRow{{"AWriterWaitsUntilTheReaderLetsGo"}, LOCK_SH, LockKind::Exclusive, 3, true, 150},
                      WaitRow{{"AReaderWaitsUntilTheWriterLetsGo"}, LOCK_EX, LockKind::Shared, 10, true, 500},
                      WaitRow{{"ALockHeldForeverIsGivenUpAfterThirtySeconds"}, LOCK_EX, LockKind::Exclusive, -1,
                              false, kLockWaitMs},
                      WaitRow{{"LetGoJustInTimeIsStillTaken"}, LOCK_EX, LockKind::Exclusive,
                              static_cast<int>(kLockWaitMs / 50), true, kLockWaitMs}),
    quilltest::RowName());

TEST_F(LockTest, AFileOfAnotherUserIsRefusedWithoutWaitingOrLocking) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  const Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  try {
    LockFile(fd.get(), path, LockKind::Exclusive);
    ADD_FAILURE() << "locked";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Lock);
    EXPECT_EQ(e.message().Japanese(), JapaneseText(MessageId::LockOfOtherUser, path));
  }
  // The descriptor is still open here, so a lock taken before the refusal would show.
  EXPECT_TRUE(Free(path, LOCK_EX));
  EXPECT_TRUE(notice.told.empty());
}

struct ModeRow : quilltest::NamedRow {
  LockKind kind;
  mode_t before, after;
};

class LockedFileMode : public LockTest, public ::testing::WithParamInterface<ModeRow> {};

// A file made before the files were the user's alone: whoever may open it may lock it.
TEST_P(LockedFileMode, AWriterTakesTheFileFromOthersAReaderChangesNothing) {
  ASSERT_EQ(::chmod(path.c_str(), GetParam().before), 0);
  // Read-only, because an ordinary user could not open the 0400 row for writing; neither flock nor
  // a change of mode needs more.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  LockFile(fd.get(), path, GetParam().kind);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, GetParam().after);
}

// A writer clears the rights of group and others and adds none to the owner's: 0664 becomes 0600,
// but 0400 stays 0400 and is not raised to 0600.
INSTANTIATE_TEST_SUITE_P(Modes, LockedFileMode,
                         ::testing::Values(ModeRow{{"WriterNarrowsReadableByAll"}, LockKind::Exclusive, 0644, 0600},
                                           ModeRow{{"WriterNarrowsWritableByGroup"}, LockKind::Exclusive, 0664, 0600},
                                           ModeRow{{"WriterKeepsOwnersRights"}, LockKind::Exclusive, 0400, 0400},
                                           ModeRow{{"ReaderChangesNothing"}, LockKind::Shared, 0644, 0644}),
                         quilltest::RowName());

TEST_F(LockTest, ProgramFilesAreCreatedForTheirUserAloneWhateverTheUmask) {
  // With a mask of 0 the mode comes from the creating call alone; a stricter mask could hide one
  // that is too wide. The mask belongs to the whole process, so it is put back before the checks,
  // which may leave the test early.
  const mode_t previous = ::umask(0);
  const std::string created = dir / "Code.lst";
  const std::string lock = dir / "settings.sqlite3.lock";
  OpenProgramFile(created, O_WRONLY | O_APPEND, WhenMissing::Create);
  HoldExclusiveLock(lock);
  ::umask(previous);
  for (const std::string& file : {created, lock}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
  }
}

}  // namespace
}  // namespace quill::testing
