#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::FailedCallRun;
using testing::FsCallName;
using testing::TempDir;

class ReplaceFile : public ::testing::Test {
 protected:
  void Prepare() {
    testing::WriteFile(target, "old contents");
    std::remove(scratch.c_str());
  }
  void Replace() { ReplaceFileAtomically(target, scratch, "new contents"); }

  TempDir dir;
  std::string target = dir / "Code.lst";
  std::string scratch = dir / "Code.tmp";
};

TEST_F(ReplaceFile, ReplacesTheFileAndAnyLeftoverScratch) {
  Prepare();
  testing::WriteFile(scratch, "a leftover of an interrupted rewrite, longer than the new one");
  Replace();
  EXPECT_EQ(testing::ReadFile(target), "new contents");
  EXPECT_FALSE(testing::Exists(scratch));
}

TEST_F(ReplaceFile, ShortWritesAreCarriedOn) {
  Prepare();
  testing::FaultInjectingFileSystem shortWrites;
  shortWrites.LimitWrites(3);
  {
    testing::ScopedFileSystem use(shortWrites);
    Replace();
  }
  EXPECT_EQ(testing::ReadFile(target), "new contents");
  EXPECT_GT(shortWrites.Count(FsCall::Write), 1);
}

// Until the rename is done the old file must stay as it was and an error must
// be raised; no failure may end in a reported success with the old contents.
TEST_F(ReplaceFile, EachFailingCallLeavesTheOldFileOrRaises) {
  int runs = 0;
  testing::FailEachCallInTurn(
      [&] { Prepare(); }, [&] { Replace(); },
      [&](const FailedCallRun& run) {
        ++runs;
        SCOPED_TRACE("call " + std::to_string(run.n) + " (" + FsCallName(run.call) + ") fails");
        const bool renamed = std::find(run.before.begin(), run.before.end(), FsCall::Rename) != run.before.end();
        const std::string contents = testing::ReadFile(target);
        if (!run.raised) {
          EXPECT_EQ(contents, "new contents") << "success reported, but the file is not new";
          EXPECT_EQ(run.call, FsCall::Unlink) << "only clearing a leftover may fail unnoticed";
        } else {
          EXPECT_EQ(run.errnum, ENOSPC);
          EXPECT_EQ(contents, renamed ? "new contents" : "old contents");
        }
        EXPECT_FALSE(testing::Exists(scratch)) << "scratch file left behind";
      },
      ENOSPC);
  EXPECT_GT(runs, 5);  // open, write, fsync, close, rename, the folder's fsync at least
}

// A signal arriving during any call of the save must not fail it.
TEST_F(ReplaceFile, AnInterruptedCallAnywhereStillSaves) {
  testing::FailEachCallInTurn(
      [&] { Prepare(); }, [&] { Replace(); },
      [&](const FailedCallRun& run) {
        SCOPED_TRACE("call " + std::to_string(run.n) + " (" + FsCallName(run.call) + ") is interrupted");
        EXPECT_FALSE(run.raised) << std::strerror(run.errnum);
        EXPECT_EQ(testing::ReadFile(target), "new contents");
        EXPECT_FALSE(testing::Exists(scratch));
      },
      EINTR);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Plants a link to a file of someone else's at the scratch path right after
// the leftover is removed, as a racing process could.
class LinkAfterUnlink : public FileSystem {
 public:
  std::string scratch, victim;
  int Unlink(const char* path) override {
    const int r = FileSystem::Unlink(path);
    if (scratch == path && !victim.empty()) ::symlink(std::exchange(victim, "").c_str(), path);
    return r;
  }
};

TEST_F(ReplaceFile, AScratchLinkThatAppearsIsNeverWrittenThrough) {
  Prepare();
  const std::string victim = dir / "victim";
  testing::WriteFile(victim, "someone else's file");
  LinkAfterUnlink racing;
  racing.scratch = scratch;
  racing.victim = victim;
  {
    testing::ScopedFileSystem use(racing);
    EXPECT_THROW(Replace(), QuillError);
  }
  EXPECT_EQ(testing::ReadFile(victim), "someone else's file");
  EXPECT_EQ(testing::ReadFile(target), "old contents");
}

}  // namespace
}  // namespace quill
