// The folder stage with its pool of workers killed at random points of a
// folder's deletions: the log never holds a file that is still there, and
// the files gone without their record are never more than the window of
// entries out at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/code_file.h"
#include "figures.h"
#include "run/deletion_pool.h"
#include "reliability_support.h"
#include "stage_harness.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::TempDir;
using quill::testing::WriteFile;

constexpr int kFolders = 8;
constexpr int kFilesPerFolder = 500;

std::string FileAt(const std::string& root, int d, int f) {
  return root + "/d" + std::to_string(d) + "/f" + std::to_string(f) + ".tmp";
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

TEST(KillDuringDeletion, AKilledPoolLosesAtMostTheWindowAndNeverLogsAFileThatStayed) {
  const int rounds = Scale(6, 60);
  const int total = kFolders * kFilesPerFolder;
  std::mt19937 random(std::random_device{}());
  int killedMidway = 0, mostUnlogged = 0;
  for (int round = 0; round < rounds; ++round) {
    TempDir base;
    const std::string root = base / "t";
    for (int d = 0; d < kFolders; ++d)
      for (int f = 0; f < kFilesPerFolder; ++f) WriteFile(FileAt(root, d, f), "x");
    AppendFolderCode(base.path(), DeleteMatching(root, "*.tmp", true, true));
    const std::string log = StageHarness(base.path()).LogPath();

    // Killed once the log has grown past a random length: somewhere among the records.
    const off_t killAt = std::uniform_int_distribution<off_t>(1, 60 * total)(random);
    pid_t child = ForkChild([&] {
      StageHarness stage(base.path());
      stage.Run(root);
      return 0;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (SizeOf(log) < killAt && std::chrono::steady_clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0)
      std::this_thread::yield();
    kill(child, SIGKILL);
    WaitChild(child);

    int logged = 0;
    StageHarness reader(base.path());
    for (const LogEntry& entry : reader.AllEntries()) {
      const auto* file = std::get_if<FileRecord>(&entry.record);
      if (!file || file->status != kStatusDone) continue;
      ++logged;
      EXPECT_FALSE(Exists(file->directory + "/" + file->fileName)) << "logged as deleted but still there";
    }
    int gone = 0;
    for (int d = 0; d < kFolders; ++d)
      for (int f = 0; f < kFilesPerFolder; ++f) gone += !Exists(FileAt(root, d, f));
    EXPECT_GE(gone, logged);
    EXPECT_LE(gone - logged, static_cast<int>(DeletionPool::kMostUnlogged)) << "round " << round;
    mostUnlogged = std::max(mostUnlogged, gone - logged);
    killedMidway += gone > 0 && gone < total;
  }
  Figure("kill-during-deletion", "rounds=" + std::to_string(rounds) + " killed_midway=" +
                                     std::to_string(killedMidway) + " most_unlogged=" + std::to_string(mostUnlogged));
  EXPECT_GT(killedMidway, 0);
}

}  // namespace
}  // namespace quill::reliability
