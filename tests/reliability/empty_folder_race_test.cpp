// A file that appears in a subfolder after the stage found it empty, but
// before it removes it, survives, and so does the subfolder: the removal is
// unlinkat(AT_REMOVEDIR), which refuses a folder that is no longer empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/code_file.h"
#include "figures.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "reliability_support.h"
#include "stage_harness.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::TempDir;
using quill::testing::WriteFile;

// Just before each folder removal, something new lands in the folder.
class LateArrival : public FileSystem {
 public:
  explicit LateArrival(bool asFolder) : asFolder_(asFolder) {}
  int UnlinkAt(int dirfd, const char* name, int flags) override {
    if (flags & AT_REMOVEDIR) {
      const std::string late = std::string(name) + "/late";
      if (asFolder_) {
        mkdirat(dirfd, late.c_str(), 0755);
      } else {
        int fd = openat(dirfd, late.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) close(fd);
      }
    }
    return FileSystem::UnlinkAt(dirfd, name, flags);
  }

 private:
  bool asFolder_;
};

struct LateCase : quilltest::NamedRow {
  bool asFolder;
  std::vector<std::string> folders;  // below the configured folder, each with one x.tmp
  // The subfolder records expected, in order: relative path and status.
  std::vector<std::pair<std::string, int>> expected;
};

class EmptyFolderRace : public ::testing::TestWithParam<LateCase> {};

TEST_P(EmptyFolderRace, ALateEntryKeepsItsFolder) {
  const LateCase& c = GetParam();
  TempDir base;
  const std::string root = base / "configured";
  for (const std::string& folder : c.folders) WriteFile(root + "/" + folder + "/x.tmp", "x");
  StageHarness stage(base.path());
  AppendFolderCode(base.path(), DeleteMatching(root, "*.tmp", true, true));

  LateArrival late(c.asFolder);
  SetFileSystem(&late);
  const std::vector<LogEntry> entries = stage.Process(root);
  SetFileSystem(nullptr);

  std::vector<std::pair<std::string, int>> subfolders;
  for (const LogEntry& entry : entries) {
    if (auto* sub = std::get_if<SubfolderRecord>(&entry.record)) {
      subfolders.emplace_back(sub->path.substr(root.size() + 1), sub->status);
      if (sub->status == kStatusError) {
        EXPECT_EQ(sub->message, ErrorText(ENOTEMPTY));
      }
    }
    if (auto* file = std::get_if<FileRecord>(&entry.record)) {
      EXPECT_EQ(file->status, kStatusDone);
    }
  }
  EXPECT_EQ(subfolders, c.expected);
  for (const std::string& folder : c.folders) EXPECT_FALSE(Exists(root + "/" + folder + "/x.tmp")) << folder;
  // Every folder whose removal was refused still holds what arrived late.
  for (const auto& [folder, status] : c.expected)
    if (status == kStatusError) {
      EXPECT_TRUE(Exists(root + "/" + folder + "/late")) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyFolderRace,
    ::testing::Values(
        LateCase{"FileInASubfolder", false, {"a"}, {{"a", kStatusError}}},
        // The nested folder stays, so its parent is not empty when its turn comes.
        LateCase{"FolderInANestedSubfolder", true, {"a", "a/b"}, {{"a/b", kStatusError}, {"a", kStatusNotDone}}}),
    quilltest::RowName());

// The same under a real race: a thread keeps dropping files into random
// subfolders while the stage empties and removes them.
TEST(EmptyFolderRaceRounds, NoFileDroppedDuringTheRunIsLost) {
  const int rounds = Scale(100, 1000);
  constexpr int kFolders = 8;
  TempDir base;
  const std::string root = base / "configured";
  StageHarness stage(base.path());
  AppendFolderCode(base.path(), DeleteMatching(root, "*.tmp", true, true));

  long dropped = 0;
  int lost = 0, keptFolders = 0;
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove_all(root);
    for (int d = 0; d < kFolders; ++d)
      for (int f = 0; f < 4; ++f) WriteFile(root + "/s" + std::to_string(d) + "/f" + std::to_string(f) + ".tmp", "x");

    std::atomic<bool> stop{false};
    std::vector<std::string> created;
    std::thread dropper([&] {
      std::mt19937 random(static_cast<unsigned>(round));
      for (int n = 0; !stop; ++n) {
        // Not *.tmp, so the program never selects it: it may only go with its folder.
        const std::string path = root + "/s" + std::to_string(random() % kFolders) + "/late" + std::to_string(n) + ".dat";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
          close(fd);
          created.push_back(path);
        }
        usleep(random() % 200);
      }
    });
    stage.Run(root);
    stop = true;
    dropper.join();

    dropped += static_cast<long>(created.size());
    for (const std::string& path : created) lost += !Exists(path);
    for (int d = 0; d < kFolders; ++d) keptFolders += Exists(root + "/s" + std::to_string(d));
  }
  int refused = 0;
  for (const LogEntry& entry : stage.AllEntries())
    if (auto* sub = std::get_if<SubfolderRecord>(&entry.record); sub && sub->status == kStatusError) ++refused;
  Figure("empty-folder-race", "rounds=" + std::to_string(rounds) + " files_dropped=" + std::to_string(dropped) +
                                  " files_lost=" + std::to_string(lost) + " folders_kept=" +
                                  std::to_string(keptFolders) + " removals_refused_not_empty=" +
                                  std::to_string(refused));
  EXPECT_EQ(lost, 0);
  EXPECT_GT(dropped, 0);
}

}  // namespace
}  // namespace quill::reliability
