// While the folder stage runs, another thread keeps swapping subfolders of the
// configured folder for links to a canary folder whose files have the same
// names. The stage must never delete a canary file; a walker that deletes by
// path, run under the same race, does, which shows the race is real.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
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
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::ScopedFileSystem;
using quill::testing::TempDir;
using quill::testing::WriteFile;

constexpr int kSubfolders = 4;
constexpr int kFilesPerFolder = 6;

// The configured folder's tree, and a canary with the same names inside.
struct RaceTree {
  std::string root, canary, stash, mirror;

  // mirror holds links d0, d1, ... to the canary: a link from the configured
  // folder's own path to it shows the canary's files under the stage's names.
  explicit RaceTree(const TempDir& base)
      : root(base / "configured"), canary(base / "canary"), stash(base / "stash"), mirror(base / "mirror") {
    std::filesystem::create_directories(stash);
    std::filesystem::create_directories(mirror);
    for (int d = 0; d < kSubfolders; ++d)
      std::filesystem::create_directory_symlink(canary, mirror + "/d" + std::to_string(d));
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

// Changes the tree in a thread of its own until stopped; events() counts the changes.
class Disturber {
 public:
  virtual ~Disturber() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long events() const { return events_; }

 protected:
  void Start() { thread_ = std::thread([this] { Run(); }); }
  virtual void Run() = 0;
  void Spin(std::mt19937& random) {
    for (int spin = random() % 2000; spin > 0 && !stop_; --spin) sched_yield();
  }

  std::atomic<bool> stop_{false};
  std::atomic<long> events_{0};

 private:
  std::thread thread_;
};
using MakeDisturber = std::function<std::unique_ptr<Disturber>()>;

// Swaps random subfolders for links to the canary and back.
class Swapper : public Disturber {
 public:
  explicit Swapper(const RaceTree& tree) : tree_(tree) { Start(); }
  ~Swapper() override { Stop(); }

 private:
  void Run() override {
    std::mt19937 random(std::random_device{}());
    while (!stop_) {
      // A subfolder of the configured folder, or one a level deeper.
      const std::string top = "d" + std::to_string(random() % kSubfolders);
      const bool deeper = random() % 2;
      const std::string inTree = tree_.root + "/" + top + (deeper ? "/inner" : "");
      const std::string aside = tree_.stash + "/" + top + (deeper ? "_inner" : "");
      if (rename(inTree.c_str(), aside.c_str()) != 0) continue;
      if (symlink(tree_.canary.c_str(), inTree.c_str()) == 0) ++events_;
      Spin(random);
      // The stage may have removed the link itself (a link is deleted as a file).
      unlink(inTree.c_str());
      rename(aside.c_str(), inTree.c_str());
    }
  }

  const RaceTree& tree_;
};

// Tells when the configured folder has been opened (its last component, by
// name from its parent): the moment from which its own path is no longer
// the user's choice.
class OpenGate : public FileSystem {
 public:
  explicit OpenGate(const std::string& root) : name_(root.substr(root.rfind('/') + 1)) {}
  int OpenAt(int dirfd, const char* name, int flags, mode_t mode) override {
    const int fd = FileSystem::OpenAt(dirfd, name, flags, mode);
    if (fd >= 0 && name_ == name) opened_ = true;
    return fd;
  }
  bool opened() const { return opened_; }

 private:
  std::string name_;
  std::atomic<bool> opened_{false};
};

// Once the configured folder is open, swaps the folder itself for a link to
// the mirror (the canary under the stage's names) and back.
class FolderSwapper : public Disturber {
 public:
  FolderSwapper(const RaceTree& tree, const OpenGate& gate) : tree_(tree), gate_(gate) { Start(); }
  ~FolderSwapper() override { Stop(); }

 private:
  void Run() override {
    std::mt19937 random(std::random_device{}());
    while (!stop_ && !gate_.opened()) sched_yield();
    const std::string aside = tree_.stash + "/configured";
    while (!stop_) {
      if (rename(tree_.root.c_str(), aside.c_str()) != 0) return;
      if (symlink(tree_.mirror.c_str(), tree_.root.c_str()) == 0) ++events_;
      Spin(random);
      unlink(tree_.root.c_str());
      rename(aside.c_str(), tree_.root.c_str());
      Spin(random);
    }
  }

  const RaceTree& tree_;
  const OpenGate& gate_;
};

// Bind-mounts the canary on random subfolders and takes the mount away again.
class Mounter : public Disturber {
 public:
  explicit Mounter(const RaceTree& tree) : tree_(tree) { Start(); }
  ~Mounter() override { Stop(); }

 private:
  void Run() override {
    std::mt19937 random(std::random_device{}());
    while (!stop_) {
      const std::string target = tree_.root + "/d" + std::to_string(random() % kSubfolders);
      if (mount(tree_.canary.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) continue;
      ++events_;
      Spin(random);
      umount2(target.c_str(), MNT_DETACH);  // always undone before the round's tree is removed
    }
  }

  const RaceTree& tree_;
};

// Runs rounds of clean-under-race; returns the canary entries lost.
int RaceRounds(const RaceTree& tree, int rounds, const std::function<void()>& clean, const MakeDisturber& disturb,
               long& events, int& roundsRun, bool stopAtFirstLoss) {
  const int canaryEntries = 2 * kFilesPerFolder + 1;
  int lost = 0;
  for (roundsRun = 0; roundsRun < rounds; ++roundsRun) {
    tree.Reset();
    {
      std::unique_ptr<Disturber> disturber = disturb();
      clean();
      disturber->Stop();
      events += disturber->events();
    }
    lost += canaryEntries - tree.CanaryEntriesLeft();
    if (lost > 0 && stopAtFirstLoss) {
      ++roundsRun;
      break;
    }
  }
  return lost;
}

// The entries the stage logged as done, files and subfolders.
int DoneEntries(const StageHarness& stage) {
  int done = 0;
  for (const LogEntry& entry : stage.AllEntries()) {
    if (auto* file = std::get_if<FileRecord>(&entry.record); file && file->status == kStatusDone) ++done;
    if (auto* sub = std::get_if<SubfolderRecord>(&entry.record); sub && sub->status == kStatusDone) ++done;
  }
  return done;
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
  const MakeDisturber swapSubfolders = [&] { return std::make_unique<Swapper>(tree); };

  long swaps = 0;
  int roundsRun = 0;
  const int lost = RaceRounds(tree, rounds, [&] { stage.Run(tree.root); }, swapSubfolders, swaps, roundsRun, false);

  // Entries the race kept from their deletion: refused because a link stood
  // in the way, or left out of the walk because a link stood in its place.
  // Without the race every file and subfolder of every round goes.
  const int perRound = kSubfolders * (2 * kFilesPerFolder + 3);
  const int refused = roundsRun * perRound - DoneEntries(stage);

  // The control under the same race until it loses a canary file.
  long controlSwaps = 0;
  int controlRounds = 0;
  const int controlLost = RaceRounds(tree, rounds, [&] { PathBasedClean(tree.root); }, swapSubfolders,
                                     controlSwaps, controlRounds, true);

  Figure("symlink-swap", "rounds=" + std::to_string(roundsRun) + " swaps=" + std::to_string(swaps) +
                             " canary_entries_deleted=" + std::to_string(lost) +
                             " entries_kept_by_the_race=" + std::to_string(refused) +
                             " | control (path-based): canary_entries_deleted=" + std::to_string(controlLost) +
                             " after " + std::to_string(controlRounds) + " rounds");
  EXPECT_EQ(lost, 0);
  EXPECT_GT(refused, 0) << "no entry ever met a link: the race was not exercised";
  EXPECT_GT(controlLost, 0) << "the race never bit the path-based control, so it proves nothing";
}

// The configured folder itself is swapped for a link once the stage has
// opened it: everything after that is reached from the descriptor it opened.
TEST(SymlinkSwapRace, TheConfiguredFolderSwappedForALinkIsNeverFollowed) {
  const int rounds = Scale(60, 2000);
  TempDir base;
  RaceTree tree(base);
  StageHarness stage(base.path());
  AppendFolderCode(base.path(), DeleteMatching(tree.root, "*.tmp", true, true));
  std::optional<OpenGate> fresh;
  const MakeDisturber swapFolder = [&] {
    fresh.emplace(tree.root);
    return std::make_unique<FolderSwapper>(tree, *fresh);
  };
  // Each round gets a gate of its own, closed until that round's open.
  auto run = [&](const std::function<void()>& clean) {
    return [&fresh, clean] {
      ScopedFileSystem scoped(*fresh);
      clean();
    };
  };

  long swaps = 0;
  int roundsRun = 0;
  const int lost = RaceRounds(tree, rounds, run([&] { stage.Run(tree.root); }), swapFolder, swaps, roundsRun, false);
  const int done = DoneEntries(stage);

  long controlSwaps = 0;
  int controlRounds = 0;
  const int controlLost = RaceRounds(tree, rounds, run([&] { PathBasedClean(tree.root); }), swapFolder,
                                     controlSwaps, controlRounds, true);

  Figure("folder-swap", "rounds=" + std::to_string(roundsRun) + " swaps=" + std::to_string(swaps) +
                            " canary_entries_deleted=" + std::to_string(lost) +
                            " entries_deleted=" + std::to_string(done) +
                            " | control (path-based): canary_entries_deleted=" + std::to_string(controlLost) +
                            " after " + std::to_string(controlRounds) + " rounds");
  EXPECT_EQ(lost, 0);
  EXPECT_GT(swaps, 0) << "the folder was never swapped: the race was not exercised";
  EXPECT_GT(controlLost, 0) << "the race never bit the path-based control, so it proves nothing";
}

// Bind mounts of the canary appear on subfolders and go again while the stage runs.
TEST(BindMountRace, NothingBehindAMountThatAppearsDuringTheRunIsDeleted) {
  const int rounds = Scale(60, 2000);
  TempDir base;
  RaceTree tree(base);
  tree.Reset();
  {
    TempDir probe;
    if (mount(tree.canary.c_str(), probe.path().c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    umount2(probe.path().c_str(), MNT_DETACH);
  }
  StageHarness stage(base.path());
  AppendFolderCode(base.path(), DeleteMatching(tree.root, "*.tmp", true, true));
  const MakeDisturber mountCanary = [&] { return std::make_unique<Mounter>(tree); };

  long mounts = 0;
  int roundsRun = 0;
  const int lost = RaceRounds(tree, rounds, [&] { stage.Run(tree.root); }, mountCanary, mounts, roundsRun, false);
  const int perRound = kSubfolders * (2 * kFilesPerFolder + 3);
  const int kept = roundsRun * perRound - DoneEntries(stage);

  long controlMounts = 0;
  int controlRounds = 0;
  const int controlLost = RaceRounds(tree, rounds, [&] { PathBasedClean(tree.root); }, mountCanary,
                                     controlMounts, controlRounds, true);

  Figure("bind-mount", "rounds=" + std::to_string(roundsRun) + " mounts=" + std::to_string(mounts) +
                           " canary_entries_deleted=" + std::to_string(lost) +
                           " entries_kept_by_the_race=" + std::to_string(kept) +
                           " | control (path-based): canary_entries_deleted=" + std::to_string(controlLost) +
                           " after " + std::to_string(controlRounds) + " rounds");
  EXPECT_EQ(lost, 0);
  EXPECT_GT(kept, 0) << "no entry ever met a mount: the race was not exercised";
  EXPECT_GT(controlLost, 0) << "the race never bit the path-based control, so it proves nothing";
}

}  // namespace
}  // namespace quill::reliability
