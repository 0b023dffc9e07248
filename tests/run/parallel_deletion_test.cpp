// The folder stage with a pool of workers: the same log, byte for byte, as
// with one, and the window of entries out at once as its only cost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "folder_stage_fixture.h"
#include "platform/errors.h"
#include "run/deletion_pool.h"
#include "settings/settings_keys.h"

namespace quill::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class ParallelDeletionTest : public FolderStageTest {
 protected:
  void UseWorkers(int n) {
    WriteRangeSetting(store_, kDeleteWorkersSetting, n);
    stage_.workers.reset();
    stage_.pool.reset();
  }
  bool PoolRan() const { return stage_.pool != nullptr; }
  static bool MachineHasPool() { return DeletionPool::WorkersFor(8) > 1; }

  // The log bytes written since the last call.
  std::string TakeBytes() {
    const std::string bytes = ReadFile(log_.path());
    std::string fresh = bytes.substr(consumed_);
    consumed_ = bytes.size();
    return fresh;
  }

  static void Touch(const std::string& path) { WriteFile(path, "0123456789"); }
  int Left(const std::string& folder, int count) const {
    int left = 0;
    for (int i = 0; i < count; ++i) left += Exists(folder + "/f" + std::to_string(i) + ".tmp");
    return left;
  }
};

// Files in three levels, more than the window in one folder, an empty
// subfolder, a link, a protected file, one the system refuses, and the
// list twice over (its second half is all entries already gone).
void MakeTree(const std::string& t, const std::string& outside, bool& locked) {
  std::filesystem::remove_all(t);
  for (int i = 0; i < 300; ++i) WriteFile(t + "/f" + std::to_string(i) + ".tmp", std::string(i % 7, 'x'));
  for (int i = 0; i < 120; ++i) WriteFile(t + "/a/g" + std::to_string(i) + ".tmp", "x");
  for (int i = 0; i < 40; ++i) WriteFile(t + "/a/b/h" + std::to_string(i) + ".tmp", "xy");
  WriteFile(t + "/a/b/c/deep.tmp", "deep");
  WriteFile(t + "/keep.tmp", "mine");
  WriteFile(t + "/other.dat", "stays");
  std::filesystem::create_directories(t + "/empty/inner");
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, t + "/link.tmp");
  WriteFile(t + "/locked.tmp", "locked");
  locked = SetImmutable(t + "/locked.tmp", true);
  // The same dates in both runs: the records hold them.
  const struct timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
  for (const auto& e : std::filesystem::recursive_directory_iterator(t))
    utimensat(AT_FDCWD, e.path().c_str(), when, AT_SYMLINK_NOFOLLOW);
}

// Folders listed before their files, and each file twice in a row: a
// worker must not empty a folder before its turn, nor meet a file twice.
void MakeFoldersFirst(const std::string& s) {
  std::filesystem::remove_all(s);
  for (const char* name : {"a", "b"}) {
    WriteFile(s + "/" + name + ".dir", "names the folder");
    WriteFile(s + "/" + name + "/f.tmp", "f");
  }
}

TEST_F(ParallelDeletionTest, TheLogOfAPoolEqualsTheLogOfOneWorkerByteForByte) {
  const std::string t = Work("t"), s = Work("s");
  ProtectName("keep.tmp");
  Configure(Program(t, {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}, {kDelete, "1"}}, -1, -1));
  Configure(Program(s,
                    {{kGetFile, "2, \"?.dir\""}, {kKillExeName, "2"}, {kDelete, "2"}, {kGetFile, "1, \"*.tmp\""},
                     {kDelete, "1"}, {kDelete, "1"}},
                    -1, 0));

  std::string logs[2];
  const int workers[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    bool locked = false;
    MakeTree(t, Work("outside"), locked);
    MakeFoldersFirst(s);
    UseWorkers(workers[run]);
    ProcessFolder(stage_, t);
    ProcessFolder(stage_, s);
    logs[run] = TakeBytes();
    if (locked) SetImmutable(t + "/locked.tmp", false);
    EXPECT_FALSE(Exists(t + "/a")) << workers[run];
    EXPECT_FALSE(Exists(t + "/f299.tmp")) << workers[run];
    EXPECT_TRUE(Exists(t + "/keep.tmp")) << workers[run];
    EXPECT_TRUE(Exists(Work("outside"))) << workers[run];
    EXPECT_TRUE(Exists(s + "/a")) << workers[run];  // not empty at its turn
    EXPECT_FALSE(Exists(s + "/a/f.tmp")) << workers[run];
  }
  if (MachineHasPool()) {
    EXPECT_TRUE(PoolRan());
  }
  EXPECT_GT(logs[0].size(), 40000u);
  EXPECT_TRUE(logs[0] == logs[1]) << "the logs differ from byte " <<
      std::mismatch(logs[0].begin(), logs[0].end(), logs[1].begin(), logs[1].end()).first - logs[0].begin();
}

TEST_F(ParallelDeletionTest, AFailedRecordWriteLeavesAtMostTheWindowDeletedWithoutRecord) {
  if (!MachineHasPool()) GTEST_SKIP() << "one CPU: no pool";
  const std::string f = Work("f"), g = Work("g");
  const int files = 2000;
  for (int i = 0; i < files; ++i) Touch(f + "/f" + std::to_string(i) + ".tmp");
  Touch(g + "/c.tmp");
  Configure(Program(f, TmpFiles()));
  Configure(Program(g, TmpFiles()));
  UseWorkers(8);

  {
    FailingWrites failing({1});
    ProcessFolder(stage_, f);
    ProcessFolder(stage_, g);
  }

  EXPECT_THAT(Described(TakeLog()),
              ElementsAre(StartsWith("FOLDER f 128 " + ErrorText(ENOSPC)), "FILE g/c.tmp 1 削除しました",
                          "FOLDER g 1 フォルダレベルは正常終了しました 1/1/0/0"));
  EXPECT_GE(Left(f, files), files - static_cast<int>(DeletionPool::kMostUnlogged));
}

}  // namespace
}  // namespace quill::testing
