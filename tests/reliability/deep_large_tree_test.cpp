// A folder tree thousands of levels deep and a folder of hundreds of
// thousands of entries: the folder stage empties both, writes every record,
// and stays within a small descriptor limit and a bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/code_file.h"
#include "figures.h"
#include "reliability_support.h"
#include "stage_harness.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::TempDir;

// Descriptors the stage may hold at once, the test's own included.
constexpr rlim_t kDescriptorLimit = 64;

void Touch(int dirfd, const std::string& name) {
  int fd = openat(dirfd, name.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0) << name;
  close(fd);
}

// root/d/d/.../d, depth levels below root, one x.tmp on every level.
void MakeDeepTree(const std::string& root, int depth) {
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level <= depth; ++level) {
    Touch(fd, "x.tmp");
    if (level == depth) break;
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0) << level;
    close(fd);
    fd = next;
  }
  close(fd);
}

void MakeWideFolder(const std::string& root, int entries) {
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < entries; ++i) Touch(fd, "f" + std::to_string(i) + ".tmp");
  close(fd);
}

struct Outcome {
  int exitCode = -1;
  long maxRssKb = 0;
  double seconds = 0;
  int filesDone = 0, subfoldersDone = 0, otherRecords = 0;
  std::optional<FolderRecord> folder;
};

// Runs the stage over root in a child with few descriptors and reads the log.
Outcome RunStage(const TempDir& base, const std::string& root, bool subfolders) {
  AppendFolderCode(base.path(), DeleteMatching(root, "*.tmp", subfolders, subfolders));
  Outcome out;
  const auto started = std::chrono::steady_clock::now();
  pid_t child = ForkChild([&] {
    struct rlimit limit {kDescriptorLimit, kDescriptorLimit};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    StageHarness stage(base.path());
    stage.Run(root);
    return 0;
  });
  out.exitCode = WaitChild(child, &out.maxRssKb);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  StageHarness reader(base.path());
  for (const LogEntry& entry : reader.AllEntries()) {
    if (auto* file = std::get_if<FileRecord>(&entry.record); file && file->status == kStatusDone) {
      ++out.filesDone;
    } else if (auto* sub = std::get_if<SubfolderRecord>(&entry.record); sub && sub->status == kStatusDone) {
      ++out.subfoldersDone;
    } else if (auto* folder = std::get_if<FolderRecord>(&entry.record)) {
      out.folder = *folder;
    } else if (!std::holds_alternative<LogStart>(entry.record)) {
      ++out.otherRecords;
    }
  }
  return out;
}

std::string Describe(const Outcome& o) {
  return "file_records=" + std::to_string(o.filesDone) + " subfolder_records=" + std::to_string(o.subfoldersDone) +
         " other_records=" + std::to_string(o.otherRecords) + " peak_rss_mb=" +
         std::to_string(o.maxRssKb / 1024) + " fd_limit=" + std::to_string(kDescriptorLimit) +
         " seconds=" + std::to_string(o.seconds).substr(0, 5);
}

TEST(DeepAndLargeTrees, ATreeThousandsOfLevelsDeepIsEmptiedDeepestFirst) {
  // Paths past PATH_MAX in either run: every level is reached from the
  // folder's descriptor, one component at a time.
  const int depth = Scale(2100, 10000);
  TempDir base;
  const std::string root = base / "t";
  MakeDeepTree(root, depth);

  const Outcome o = RunStage(base, root, true);
  Figure("deep-tree", "levels=" + std::to_string(depth) + " " + Describe(o));
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.filesDone, depth + 1);
  EXPECT_EQ(o.subfoldersDone, depth);
  EXPECT_EQ(o.otherRecords, 0);
  ASSERT_TRUE(o.folder.has_value());
  EXPECT_EQ(o.folder->status, kStatusDone);
  EXPECT_EQ(o.folder->foldersRemoved, depth);
  EXPECT_FALSE(Exists(root + "/d"));
  EXPECT_LT(o.maxRssKb, 256 * 1024);
}

TEST(DeepAndLargeTrees, AFolderOfHundredsOfThousandsOfEntriesIsEmptied) {
  const int entries = Scale(20000, 200000);
  TempDir base;
  const std::string root = base / "wide";
  MakeWideFolder(root, entries);

  const Outcome o = RunStage(base, root, false);
  Figure("large-folder", "entries=" + std::to_string(entries) + " " + Describe(o));
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.filesDone, entries);
  EXPECT_EQ(o.otherRecords, 0);
  ASSERT_TRUE(o.folder.has_value());
  EXPECT_EQ(o.folder->status, kStatusDone);
  EXPECT_EQ(o.folder->filesDeleted, entries);
  EXPECT_FALSE(Exists(root + "/f0.tmp"));
  EXPECT_FALSE(Exists(root + "/f" + std::to_string(entries - 1) + ".tmp"));
  // Names, lists and records of 200,000 files: tens of megabytes, not a copy per entry.
  EXPECT_LT(o.maxRssKb, 512 * 1024);
}

}  // namespace
}  // namespace quill::reliability
