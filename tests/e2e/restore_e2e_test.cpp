// quillsweep-log --restore on what the real Quillrun moved to the trash: the
// built programs in a temporary program directory with a store and a trash
// of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/ole_date.h"
#include "support/program_run.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

// Each test starts from installed programs, a seeded store with the trash switched on and three
// files whose bytes, mode and time are remembered in kept. A test runs Quillrun first, since that
// run fills both the trash and the log, and then calls Reader with a restore.
class RestoreFromTheCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = InstallRunAndReader(programDir); !missing.empty()) GTEST_SKIP() << missing;
    SeedStore(config);
    // Written before any run: with the switch off the files would be deleted outright and there
    // would be nothing to put back.
    SettingsStore(config + "/quillsweep/settings.sqlite3").WriteSetting("Quillsweep", "System", "UseTrash", "1");
    // XDG_DATA_HOME keeps the trash inside the temporary directory, and the language is fixed
    // because the tests compare English output.
    env = {{"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", temp / "data"}, {"QT_QPA_PLATFORM", "offscreen"},
           {"LC_ALL", "C.UTF-8"}, {"QUILLSWEEP_LANG", "en"}};
    // Two folders, every file of each goes.
    for (const std::string& folder : {one, two}) {
      FolderCode code;
      code.path = folder;
      // Without this the run would not reach deep/b.bin, and its absence after the run is
      // asserted.
      code.subfolderFiles = kTrue;
      code.opcodes = {0, kGetFile, kDelete};
      code.arguments = {"", "1, \"*.*\"", "1"};
      AppendFolderCode(programDir, code);
    }
    WriteFile(one + "/a.log", "first folder's file\n");
    WriteFile(one + "/deep/b.bin", std::string(4096, '\x7f'));
    WriteFile(two + "/c.txt", "second folder's file\n");
    // The first element spells out std::tuple because the type of the list is deduced from it; the
    // other two only convert to it.
    for (const auto& [file, mode, mtime] : {std::tuple{one + "/a.log", 0640, 1700000000},
                                            {one + "/deep/b.bin", 0755, 1650000000},
                                            {two + "/c.txt", 0600, 1600000000}}) {
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
      // Set after the file is written, as a later write would move the time again.
      SetModified(file, mtime);
      kept[file] = {ReadFile(file), static_cast<mode_t>(mode), mtime};
    }
  }

  Ran Quillrun() { return RunProgram({programDir + "/Quillrun", "--no-window"}, env, temp.path(), 60); }
  Ran Reader(std::vector<std::string> args) {
    args.insert(args.begin(), programDir + "/quillsweep-log");
    return RunProgram(args, env, temp.path(), 30);
  }
  // The local day in the form --restore takes, zero-padded: 5 March 2026 gives 2026-03-05.
  static std::string Today() {
    const LocalDateTime now = LocalFromOleDate(NowOleDate());
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", now.year, now.month, now.day);
    return day;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  struct Kept {
    std::string bytes;
    mode_t mode;
    std::time_t mtime;
  };
  // Declared first because the paths below are initialized from it, in order of declaration.
  TempDir temp;
  std::string programDir = temp / "program", config = temp / "config";
  std::string one = temp / "work/one", two = temp / "work/two";
  std::map<std::string, Kept> kept;
  Env env;
};

TEST_F(RestoreFromTheCommandLine, PutsBackEveryFileByteForByteWithItsModeAndTime) {
  ASSERT_EQ(Quillrun().status, 0);
  // Without this check a restore that did nothing would pass the comparisons below.
  for (const auto& [file, _] : kept) ASSERT_FALSE(Exists(file)) << file << " did not go to the trash";

  const Ran dry = Reader({"--restore", Today(), "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
  EXPECT_TRUE(Has(dry.out, "would restore  " + one + "/a.log\n")) << dry.out;
  EXPECT_TRUE(Has(dry.out, "Would restore 3 of 3 files (")) << dry.out;
  EXPECT_FALSE(Exists(one + "/a.log"));

  const Ran restored = Reader({"--restore", Today()});
  ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
  EXPECT_TRUE(Has(restored.out, "restored       " + one + "/deep/b.bin\n")) << restored.out;
  EXPECT_TRUE(Has(restored.out, "restored       " + two + "/c.txt\n")) << restored.out;
  // 20 + 4096 + 21 bytes, the sizes of a.log, b.bin and c.txt.
  EXPECT_TRUE(Has(restored.out, "Restored 3 of 3 files (4137 bytes); left in the trash: 0.\n")) << restored.out;
  for (const auto& [file, was] : kept) {
    struct stat st {};
    // lstat looks at the entry itself, so a link in the file's place cannot pass by its target's
    // mode and time.
    ASSERT_EQ(lstat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(ReadFile(file), was.bytes) << file;
    // The mask takes off the file type bits, which the remembered mode does not have.
    EXPECT_EQ(st.st_mode & 07777, was.mode) << file;
    EXPECT_EQ(st.st_mtime, was.mtime) << file;
  }
  // A restored file must take its info entry along, or the trash would still list it.
  EXPECT_EQ(FilesBelow(temp / "data/Trash/info"), std::vector<std::string>{});

  // The summary shows what came back and counts it no longer as trashed.
  const Ran summary = Reader({"--summary", "--tsv"});
  EXPECT_TRUE(Has(summary.out, "\ntotal\t\t1\t3\t0\t0\t0\t0\t0\t0\t3\t4137\t\n")) << summary.out;

  // Twice: nothing is left to restore, and each file says why.
  const Ran again = Reader({"--restore", Today(), "--run", "1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(Has(again.out, "kept           " + one + "/a.log  it is not in the trash (put back already, or the "
                                                            "trash was emptied)\n"))
      << again.out;
  EXPECT_TRUE(Has(again.out, "Restored 0 of 3 files (0 bytes); left in the trash: 3.\n")) << again.out;
}

TEST_F(RestoreFromTheCommandLine, AFileWhosePlaceIsTakenStaysAndTheExitSaysSo) {
  ASSERT_EQ(Quillrun().status, 0);
  // Takes the place between the run and the restore, so putting the old file back would overwrite
  // it.
  WriteFile(two + "/c.txt", "a new file of the name");
  const Ran restored = Reader({"--restore", Today(), "--folder", two});
  EXPECT_EQ(restored.status, 1);
  // The whole output is compared: --folder narrows the three trashed files to one, and the other
  // folder is not mentioned.
  EXPECT_EQ(restored.out, "kept           " + two + "/c.txt  another file stands in its place\n" +
                              "Restored 0 of 1 files (0 bytes); left in the trash: 1.\n");
  EXPECT_EQ(ReadFile(two + "/c.txt"), "a new file of the name");
  EXPECT_EQ(ReadFile(temp / "data/Trash/files/c.txt"), kept[two + "/c.txt"].bytes);
}

TEST_F(RestoreFromTheCommandLine, BadFormsAreRefusedBeforeAnythingMoves) {
  ASSERT_EQ(Quillrun().status, 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--restore", "2026-02-30"}, {"--restore", Today(), "--run", "0"}, {"--restore", Today(), "--run", "7"},
           {"--run", "1"}, {"--restore", Today(), "--summary"}, {"--restore", "1999-01-01"}}) {
    const Ran ran = Reader(args);
    // Status 2 sets a refused command apart from 1, which means that files stayed in the trash.
    EXPECT_EQ(ran.status, 2) << args[1] << ran.out;
    EXPECT_FALSE(ran.err.empty());
  }
  EXPECT_FALSE(Exists(one + "/a.log"));
}

}  // namespace
}  // namespace quill::testing
