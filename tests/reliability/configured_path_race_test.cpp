// A user keeps swapping their own configured folder, and a folder on its way,
// for links to a victim folder of root's with the same names, while a root
// run cleans the configured folder. The run follows none of the user's links:
// it cleans the user's real folder, or refuses the path, or finds nothing;
// no victim file is ever deleted. A cleaner that lists and deletes by path,
// run as root under the same race, does delete victim files: the race is real.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/code_file.h"
#include "figures.h"
#include "reliability_support.h"
#include "stage_harness.h"
#include "support/temp_dir.h"
#include "support/throwaway_user.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::TempDir;
using quill::testing::ThrowAwayUser;
using quill::testing::WriteFile;

constexpr int kFiles = 6;

// The files of a configured folder: kFiles in it and as many in inner/.
std::vector<std::string> FilesOf(const std::string& folder) {
  std::vector<std::string> files;
  for (int f = 0; f < kFiles; ++f) {
    files.push_back(folder + "/f" + std::to_string(f) + ".tmp");
    files.push_back(folder + "/inner/f" + std::to_string(f) + ".tmp");
  }
  return files;
}

// base/home (the user's) / a / configured: the folder of the run, all the user's.
// base/victim / configured: root's, with the same names below.
struct UsersTree {
  explicit UsersTree(const TempDir& base, const ThrowAwayUser& user)
      : home(base / "home"), a(home + "/a"), configured(a + "/configured"), victim(base / "victim"), user_(user) {
    ::chmod(base.path().c_str(), 0755);
    RestoreVictim();
  }

  // The user's tree as it was before any swap.
  void Reset() const {
    std::filesystem::remove_all(home);  // never follows a link
    for (const std::string& file : FilesOf(configured)) WriteFile(file, "user's");
    for (const auto& e : std::filesystem::recursive_directory_iterator(home)) user_.Own(e.path());
    user_.Own(home);
  }
  int VictimFilesLeft() const {
    int left = 0;
    for (const std::string& file : FilesOf(victim + "/configured")) left += Exists(file);
    return left;
  }
  void RestoreVictim() const {
    for (const std::string& file : FilesOf(victim + "/configured")) WriteFile(file, "root's");
  }

  std::string home, a, configured, victim;

 private:
  const ThrowAwayUser& user_;
};

// The user's side, in a child process with the user's ids: swaps the folder
// on the way (a) or the configured folder itself for a link to the victim's
// folder of the same place, and back, counting the links made.
void SwapForever(const UsersTree& tree, std::atomic<long>* swaps) {
  unsigned random = static_cast<unsigned>(getpid());
  auto next = [&random] { return random = random * 1103515245u + 12345u; };
  const std::string victimConfigured = tree.victim + "/configured";
  for (;;) {
    const bool onTheWay = (next() >> 16) % 2 == 0;
    const std::string& place = onTheWay ? tree.a : tree.configured;
    const std::string aside = place + ".aside";
    if (::rename(place.c_str(), aside.c_str()) != 0) continue;
    if (::symlink((onTheWay ? tree.victim : victimConfigured).c_str(), place.c_str()) == 0) ++*swaps;
    for (unsigned spin = (next() >> 16) % 1000; spin > 0; --spin) sched_yield();
    ::unlink(place.c_str());
    ::rename(aside.c_str(), place.c_str());
    for (unsigned spin = (next() >> 16) % 1000; spin > 0; --spin) sched_yield();
  }
}

// The control, as root: lists the folder and deletes by path, both of which follow links.
void PathBasedClean(const std::string& folder) {
  for (const std::string& dir : {folder, folder + "/inner"}) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d))
        if (std::string(e->d_name).ends_with(".tmp")) names.push_back(e->d_name);
      ::closedir(d);
    }
    for (const std::string& name : names) ::unlink((dir + "/" + name).c_str());
  }
}

struct Tally {
  int rounds = 0, victimFilesDeleted = 0, refused = 0, cleaned = 0, missing = 0;
  long swaps = 0;
};

Tally Race(const UsersTree& tree, const ThrowAwayUser& user, int rounds, const std::function<void()>& clean,
           const std::function<void(Tally&)>& judge, bool stopAtFirstLoss) {
  auto* swaps = static_cast<std::atomic<long>*>(
      ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  Tally tally;
  for (; tally.rounds < rounds; ++tally.rounds) {
    tree.Reset();
    swaps->store(0);
    const pid_t swapper = user.StartAs([&] { SwapForever(tree, swaps); });
    // The run starts once the user is swapping (a few seconds at most), at a moment of its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (swaps->load() == 0 && std::chrono::steady_clock::now() < deadline) sched_yield();
    for (int spin = tally.rounds % 97 * 7; spin > 0; --spin) sched_yield();
    clean();
    ThrowAwayUser::Stop(swapper);
    tally.swaps += swaps->load();
    judge(tally);
    const int lost = 2 * kFiles - tree.VictimFilesLeft();
    tally.victimFilesDeleted += lost;
    if (lost > 0) {
      tree.RestoreVictim();
      if (stopAtFirstLoss) {
        ++tally.rounds;
        break;
      }
    }
  }
  ::munmap(swaps, sizeof(std::atomic<long>));
  return tally;
}

TEST(ConfiguredPathRace, ARootRunNeverFollowsTheUsersSwappedLinks) {
  ThrowAwayUser user;
  if (!user.available()) GTEST_SKIP() << user.reason();
  const int rounds = Scale(100, 2000);
  TempDir base;
  UsersTree tree(base, user);
  TempDir programs;
  StageHarness stage(programs.path());
  AppendFolderCode(programs.path(), DeleteMatching(tree.configured, "*.tmp", true, false));

  // How each round's folder ended: refused, cleaned (the user's own files), or not there.
  std::size_t judged = 0;
  const auto judgeRun = [&](Tally& t) {
    const std::vector<LogEntry> entries = stage.AllEntries();
    for (; judged < entries.size(); ++judged) {
      const auto* folder = std::get_if<FolderRecord>(&entries[judged].record);
      if (!folder) continue;
      if (folder->message.find("を信頼できないため") != std::string::npos) ++t.refused;
      else if (folder->status == kStatusDone) ++t.cleaned;
      else ++t.missing;
    }
  };
  const Tally run = Race(tree, user, rounds, [&] { stage.Run(tree.configured); }, judgeRun, false);
  const Tally control = Race(tree, user, rounds, [&] { PathBasedClean(tree.configured); }, [](Tally&) {}, true);

  Figure("configured-path",
         "rounds=" + std::to_string(run.rounds) + " swaps=" + std::to_string(run.swaps) +
             " victim_files_deleted=" + std::to_string(run.victimFilesDeleted) +
             " refused=" + std::to_string(run.refused) + " cleaned=" + std::to_string(run.cleaned) +
             " not_found=" + std::to_string(run.missing) +
             " | control (path-based, as root): victim_files_deleted=" + std::to_string(control.victimFilesDeleted) +
             " after " + std::to_string(control.rounds) + " rounds");
  EXPECT_EQ(run.victimFilesDeleted, 0);
  EXPECT_GT(run.swaps, 0) << "the user never swapped: the race was not exercised";
  EXPECT_GT(run.refused, 0) << "the run never met a link of the user's";
  EXPECT_GT(run.cleaned, 0) << "the run never cleaned the user's real folder";
  EXPECT_GT(control.victimFilesDeleted, 0) << "the race never bit the path-based control, so it proves nothing";
}

}  // namespace
}  // namespace quill::reliability
