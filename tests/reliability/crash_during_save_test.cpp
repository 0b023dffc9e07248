// A Code.lst rewrite killed at any moment leaves the old or the new file,
// complete: never none, never a torn one. A leftover Code.tmp does no harm.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>

#include "engine/code_file.h"
#include "figures.h"
#include "reliability_support.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::ReadFile;
using quill::testing::TempDir;
using quill::testing::WriteFile;

constexpr int kVariants = 3;

// The saved folder in three versions; the larger ones make a rewrite take long
// enough for kills to land inside it.
FolderCode Variant(int v) {
  FolderCode record = DeleteMatching("/data/saved", "*.v" + std::to_string(v), true, v == 1);
  for (int line = 0; line < 200 * (v + 1); ++line) {
    record.opcodes.push_back(128);
    record.arguments.push_back("comment line " + std::to_string(line) + " of version " + std::to_string(v));
  }
  return record;
}

// Two other folders, a kind-6 entry between them and a stray byte.
std::string InitialFile() {
  PackedWriter out;
  out.Byte(kKindFolder);
  EncodeFolderCode(out, DeleteMatching("/data/first", "*.tmp", false, false));
  out.Byte(9);
  out.Byte(kKindKept);
  EncodeFolderCode(out, DeleteMatching("/data/kept", "*", false, false));
  out.Byte(kKindFolder);
  EncodeFolderCode(out, DeleteMatching("/data/second", "*.bak", true, true));
  return out.Take();
}

// The editor's two rewrites, alternating forever: save a version, remove it.
[[noreturn]] void SaveAndRemoveForever(const std::string& dir, unsigned start) {
  for (unsigned i = start;; ++i) {
    SaveFolderCode(dir, Variant(static_cast<int>(i % kVariants)));
    RemoveFolderCode(dir, "/data/saved/");
  }
}

TEST(CrashDuringSave, KilledRewritesLeaveTheOldOrTheNewFile) {
  const int kills = Scale(60, 1000);

  // Every complete state the file can be in, computed by the same rewrites.
  std::set<std::string> states{InitialFile()};
  {
    TempDir reference;
    WriteFile(reference / "Code.lst", InitialFile());
    for (int v = 0; v < kVariants; ++v) {
      SaveFolderCode(reference.path(), Variant(v));
      states.insert(ReadFile(reference / "Code.lst"));
      RemoveFolderCode(reference.path(), "/data/saved");
      states.insert(ReadFile(reference / "Code.lst"));
    }
  }
  ASSERT_EQ(states.size(), 2u + kVariants);

  TempDir dir;
  WriteFile(dir / "Code.lst", InitialFile());
  std::mt19937 random(20261220);
  // Long enough to cover a few whole rewrites, so kills land in every step.
  std::uniform_int_distribution<int> delayMicros(0, 6000);
  int missing = 0, torn = 0, scratchLeft = 0, exitedEarly = 0;
  for (int k = 0; k < kills; ++k) {
    pid_t child = ForkChild([&]() -> int { SaveAndRemoveForever(dir.path(), static_cast<unsigned>(k)); });
    usleep(static_cast<useconds_t>(delayMicros(random)));
    kill(child, SIGKILL);
    if (WaitChild(child) != 128 + SIGKILL) ++exitedEarly;
    if (!Exists(dir / "Code.lst")) {
      ++missing;
      continue;
    }
    if (!states.count(ReadFile(dir / "Code.lst"))) {
      ++torn;
      WriteFile(dir / "Code.lst", InitialFile());  // go on from a sound file
    }
    if (Exists(dir / "Code.tmp")) ++scratchLeft;
  }
  Figure("crash-during-save", "kills=" + std::to_string(kills) + " missing=" + std::to_string(missing) +
                                  " torn=" + std::to_string(torn) + " scratch_left_behind=" +
                                  std::to_string(scratchLeft));
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(exitedEarly, 0) << "a child stopped on its own: a rewrite failed";

  // A leftover scratch file, even a damaged one, does not disturb the next rewrite.
  WriteFile(dir / "Code.tmp", std::string("\x05\xff\xff torn", 8));
  RemoveFolderCode(dir.path(), "/data/saved");
  SaveFolderCode(dir.path(), Variant(2));
  TempDir expected;
  WriteFile(expected / "Code.lst", InitialFile());
  SaveFolderCode(expected.path(), Variant(2));
  EXPECT_EQ(ReadFile(dir / "Code.lst"), ReadFile(expected / "Code.lst"));
  EXPECT_FALSE(Exists(dir / "Code.tmp"));
}

}  // namespace
}  // namespace quill::reliability
