// While the folder stage runs, another thread keeps swapping subfolders of the
// configured folder for links to a canary folder whose files have the same
// names. The stage must never delete a canary file; a walker that deletes by
// path, run under the same race, does, which shows the race is real.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/code_file.h"
#include "engine/interpreter.h"
#include "engine/subfolders.h"
#include "figures.h"
#include "platform/file_listing.h"
#include "reliability_support.h"
#include "stage_harness.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::TempDir;
using quill::testing::WriteFile;

constexpr int kSubfolders = 4;
constexpr int kFilesPerFolder = 6;

// The configured folder's tree, and a canary with the same names inside.
struct RaceTree {
  std::string root, canary, stash;

  explicit RaceTree(const TempDir& base)
      : root(base / "configured"), canary(base / "canary"), stash(base / "stash") {
    std::filesystem::create_directories(stash);
  }

  // Files, a subfolder with files and an empty subfolder, which DeleteSubfolders would take.
  static void Fill(const std::string& folder) {
    for (int f = 0; f < kFilesPerFolder; ++f) {
      WriteFile(folder + "/f" + std::to_string(f) + ".tmp", "x");
      WriteFile(folder + "/inner/f" + std::to_string(f) + ".tmp", "x");
    }
    std::filesystem::create_directories(folder + "/empty");
  }
  void Reset() const {
    std::filesystem::remove_all(root);
    for (int d = 0; d < kSubfolders; ++d) Fill(root + "/d" + std::to_string(d));
    Fill(canary);
  }
  // Its files and its empty subfolder.
  int CanaryEntriesLeft() const {
    int left = Exists(canary + "/empty");
    for (int f = 0; f < kFilesPerFolder; ++f) {
      left += Exists(canary + "/f" + std::to_string(f) + ".tmp");
      left += Exists(canary + "/inner/f" + std::to_string(f) + ".tmp");
    }
    return left;
  }
};

// Swaps random subfolders for links to the canary and back, until stopped.
class Swapper {
 public:
  explicit Swapper(const RaceTree& tree) : tree_(tree), thread_([this] { Run(); }) {}
  ~Swapper() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long swaps() const { return swaps_; }

 private:
  void Run() {
    std::mt19937 random(std::random_device{}());
    while (!stop_) {
      // A subfolder of the configured folder, or one a level deeper.
      const std::string top = "d" + std::to_string(random() % kSubfolders);
      const bool deeper = random() % 2;
      const std::string inTree = tree_.root + "/" + top + (deeper ? "/inner" : "");
      const std::string aside = tree_.stash + "/" + top + (deeper ? "_inner" : "");
      if (rename(inTree.c_str(), aside.c_str()) != 0) continue;
      if (symlink(tree_.canary.c_str(), inTree.c_str()) == 0) ++swaps_;
      for (int spin = random() % 2000; spin > 0 && !stop_; --spin) sched_yield();
      // The stage may have removed the link itself (a link is deleted as a file).
      unlink(inTree.c_str());
      rename(aside.c_str(), inTree.c_str());
    }
  }

  const RaceTree& tree_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

// Runs rounds of clean-under-race; returns the canary entries lost.
int RaceRounds(const RaceTree& tree, int rounds, const std::function<void()>& clean, long& swaps,
               int& roundsRun, bool stopAtFirstLoss) {
  const int canaryEntries = 2 * kFilesPerFolder + 1;
  int lost = 0;
  for (roundsRun = 0; roundsRun < rounds; ++roundsRun) {
    tree.Reset();
    {
      Swapper swapper(tree);
      clean();
      swapper.Stop();
      swaps += swapper.swaps();
    }
    lost += canaryEntries - tree.CanaryEntriesLeft();
    if (lost > 0 && stopAtFirstLoss) {
      ++roundsRun;
      break;
    }
  }
  return lost;
}

// The control: the same listings, but deleting by path, which follows a link
// that appears between the listing and the deletion. Test code only.
void PathBasedClean(const std::string& root) {
  std::vector<std::string> doomed;
  std::vector<std::string> folders = ListSubfolders(root);
  folders.insert(folders.begin(), root);
  for (const std::string& folder : folders)
    for (const std::string& name : ListMatching(folder + "/*.tmp", {.hidden = true, .system = true}))
      doomed.push_back(folder + "/" + name);
  for (const std::string& path : doomed) unlink(path.c_str());
  for (const std::string& folder : ListSubfolders(root)) rmdir(folder.c_str());  // path-based as well
}

TEST(SymlinkSwapRace, TheFolderStageNeverDeletesThroughASwappedLink) {
  const int rounds = Scale(200, 2000);
  TempDir base;
  RaceTree tree(base);
  StageHarness stage(base.path());
  AppendFolderCode(base.path(), DeleteMatching(tree.root, "*.tmp", true, true));

  long swaps = 0;
  int roundsRun = 0;
  const int lost = RaceRounds(tree, rounds, [&] { stage.Run(tree.root); }, swaps, roundsRun, false);

  // Entries the race kept from their deletion: refused because a link stood
  // in the way, or left out of the walk because a link stood in its place.
  // Without the race every file and subfolder of every round goes.
  const int perRound = kSubfolders * (2 * kFilesPerFolder + 3);
  int done = 0;
  for (const LogEntry& entry : stage.AllEntries()) {
    if (auto* file = std::get_if<FileRecord>(&entry.record); file && file->status == kStatusDone) ++done;
    if (auto* sub = std::get_if<SubfolderRecord>(&entry.record); sub && sub->status == kStatusDone) ++done;
  }
  const int refused = roundsRun * perRound - done;

  // The control under the same race until it loses a canary file.
  long controlSwaps = 0;
  int controlRounds = 0;
  const int controlLost =
      RaceRounds(tree, rounds, [&] { PathBasedClean(tree.root); }, controlSwaps, controlRounds, true);

  Figure("symlink-swap", "rounds=" + std::to_string(roundsRun) + " swaps=" + std::to_string(swaps) +
                             " canary_entries_deleted=" + std::to_string(lost) +
                             " entries_kept_by_the_race=" + std::to_string(refused) +
                             " | control (path-based): canary_entries_deleted=" + std::to_string(controlLost) +
                             " after " + std::to_string(controlRounds) + " rounds");
  EXPECT_EQ(lost, 0);
  EXPECT_GT(refused, 0) << "no entry ever met a link: the race was not exercised";
  EXPECT_GT(controlLost, 0) << "the race never bit the path-based control, so it proves nothing";
}

}  // namespace
}  // namespace quill::reliability
