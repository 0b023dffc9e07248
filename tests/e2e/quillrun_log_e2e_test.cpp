// The reader on logs the real Quillrun wrote: the built programs copied into a
// temporary program directory, with a store of their own.
#include <gtest/gtest.h>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "support/program_run.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

class QuillrunLog : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = BinDir();
    if (!IsExecutable(bin + "/Quillrun") || !IsExecutable(bin + "/quillsweep-log")) {
      GTEST_SKIP() << "Quillrun or quillsweep-log is not built in QUILL_BIN_DIR (" << bin << ")";
    }
    MakeDirs(programDir);
    CopyExecutable(bin + "/Quillrun", programDir + "/Quillrun");
    // Beside Quillrun, as installed: the reader finds the logs in its own folder.
    CopyExecutable(bin + "/quillsweep-log", programDir + "/quillsweep-log");
    SeedStore(config);
    env = {{"XDG_CONFIG_HOME", config}, {"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C.UTF-8"}};

    // a.tmp goes; sub keeps its protected keep.exe and stays; sub2 empties and goes.
    WriteFile(work + "/a.tmp", std::string(100, 'a'));
    WriteFile(work + "/sub/keep.exe", std::string(7, 'k'));
    WriteFile(work + "/sub2/b.tmp", std::string(20, 'b'));
    FolderCode code;
    code.path = work;
    code.subfolderFiles = kTrue;
    code.deleteSubfolders = kTrue;
    code.opcodes = {0, kGetFile, kDelete};
    code.arguments = {"", "1, \"*.*\"", "1"};
    AppendFolderCode(programDir, code);
    FolderCode gone;
    gone.path = temp / "gone";
    AppendFolderCode(programDir, gone);
  }

  // Exit status 1 always: the folder "gone" is not found, its record has status 128.
  Ran Quillrun() { return RunProgram({programDir + "/Quillrun"}, env, temp.path(), 60); }
  Ran Reader(std::vector<std::string> args) {
    args.insert(args.begin(), programDir + "/quillsweep-log");
    return RunProgram(args, env, temp.path(), 30);
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  TempDir temp;
  std::string programDir = temp / "program";
  std::string config = temp / "config";
  std::string work = temp / "work";
  Env env;
};

TEST_F(QuillrunLog, PrintsEveryRunFolderAndEntryQuillrunLogged) {
  ASSERT_EQ(Quillrun().status, 1);
  ASSERT_EQ(Quillrun().status, 1);
  ASSERT_FALSE(Exists(work + "/a.tmp"));
  ASSERT_FALSE(Exists(work + "/sub2"));

  Ran text = Reader({});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string& t = text.out;
  EXPECT_TRUE(Has(t, "Run 1, started ")) << t;
  EXPECT_TRUE(Has(t, "Run 2, started ")) << t;
  EXPECT_TRUE(Has(t, "  done: プログラムレベルは正常終了しました\n"
                     "  files examined 3 (127 bytes), deleted 2 (120 bytes); subfolders found 2, "
                     "removed 1\n")) << t;
  EXPECT_TRUE(Has(t, "  Folder " + work +
                         "  [subfolder files, delete subfolders]  done: "
                         "フォルダレベルは正常終了しました\n"
                         "    files examined 3, deleted 2; subfolders found 2, removed 1\n"))
      << t;
  EXPECT_TRUE(Has(t, "    file       deleted     " + work + "/a.tmp  100 bytes  ")) << t;
  EXPECT_TRUE(Has(t, "    file       protected   " + work + "/sub/keep.exe  7 bytes  ")) << t;
  EXPECT_TRUE(Has(t, "    subfolder  kept        " + work + "/sub  サブオブジェクトが存在しています")) << t;
  EXPECT_TRUE(Has(t, "    subfolder  removed     " + work + "/sub2  削除されました")) << t;
  EXPECT_TRUE(Has(t, "  Folder " + temp / "gone" + "  [no options]  error: ﾌｫﾙﾀﾞを発見できません"))
      << t;
  // The second run found only the protected file and the kept subfolder.
  EXPECT_TRUE(Has(t, "files examined 1 (7 bytes), deleted 0 (0 bytes); subfolders found 1, removed 0"))
      << t;
  EXPECT_FALSE(Has(t, "DAMAGED")) << t;

  Ran tsv = Reader({"--tsv"});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  // Header; run 1: start, 3 files and subfolders... the kinds in file order.
  std::vector<std::string> kinds;
  std::size_t line = tsv.out.find('\n') + 1;
  while (line < tsv.out.size()) {
    const std::size_t tab1 = tsv.out.find('\t', line);
    const std::size_t tab2 = tsv.out.find('\t', tab1 + 1);
    const std::size_t tab3 = tsv.out.find('\t', tab2 + 1);
    kinds.push_back(tsv.out.substr(line, tab1 - line) + ":" + tsv.out.substr(tab2 + 1, tab3 - tab2 - 1));
    line = tsv.out.find('\n', line) + 1;
  }
  const std::vector<std::string> expected = {
      "1:start", "1:folder",                                                  // gone sorts first
      "1:file",  "1:file", "1:subfolder", "1:file", "1:subfolder", "1:folder", "1:run",
      "2:start", "2:folder", "2:file", "2:subfolder", "2:folder", "2:run"};
  EXPECT_EQ(kinds, expected) << tsv.out;
}

TEST_F(QuillrunLog, SummaryAddsUpTheRunsOfTheDay) {
  ASSERT_EQ(Quillrun().status, 1);
  ASSERT_EQ(Quillrun().status, 1);
  Ran summary = Reader({"--summary", "--days", "7"});
  ASSERT_EQ(summary.status, 0) << summary.err << summary.out;
  const std::string& t = summary.out;
  // Run 1: a.tmp and sub2/b.tmp deleted (120 bytes), keep.exe protected; run 2:
  // keep.exe again. The missing folder is an error in each run.
  EXPECT_TRUE(Has(t, "     2         4        2        0          120              0         0          2       2\nTotal ")) << t;
  EXPECT_TRUE(Has(t, "   2         0        0        0            0              0         0          0       2  " + temp / "gone" + "\n")) << t;
  EXPECT_TRUE(Has(t, "   2         4        2        0          120              0         0          2       0  " + work + "\n")) << t;
}

TEST_F(QuillrunLog, WithTheTrashOnTheFilesGoThereAndTheSummaryCountsThemApart) {
  SettingsStore(config + "/quillsweep/settings.sqlite3").WriteSetting("Quillsweep", "System", "UseTrash", "1");
  env["XDG_DATA_HOME"] = temp / "data";
  ASSERT_EQ(Quillrun().status, 1);
  EXPECT_EQ(ReadFile(temp / "data/Trash/files/a.tmp"), std::string(100, 'a'));
  EXPECT_EQ(ReadFile(temp / "data/Trash/files/b.tmp"), std::string(20, 'b'));
  EXPECT_FALSE(Exists(work + "/sub2")) << "the emptied subfolder is still removed";
  Ran text = Reader({});
  EXPECT_TRUE(Has(text.out, "    file       trashed     " + work + "/a.tmp  100 bytes  ")) << text.out;
  EXPECT_TRUE(Has(text.out, "  ごみ箱に移動しました\n")) << text.out;
  // The records count the two as deleted; the text tells them apart.
  EXPECT_TRUE(Has(text.out, "\n    of these moved to the trash (recoverable, not freed): 2 (120 bytes)\n")) << text.out;
  EXPECT_TRUE(Has(text.out, "\n      of these moved to the trash (recoverable, not freed): 2 (120 bytes)\n")) << text.out;
  Ran summary = Reader({"--summary"});
  // Trashed, not freed: the two files count apart, with their 120 bytes as recoverable.
  EXPECT_TRUE(Has(summary.out, "     1         3        0        2            0            120         0          1       1\nTotal "))
      << summary.out;
}

TEST_F(QuillrunLog, TornTailStillPrintsTheRunsBefore) {
  ASSERT_EQ(Quillrun().status, 1);
  ASSERT_EQ(Quillrun().status, 1);
  Ran day = Reader({"--tsv"});
  ASSERT_EQ(day.status, 0);
  // The log's path is the one file of the program directory named like a day.
  std::string log;
  for (const std::string& f : FilesBelow(programDir)) {
    if (f.size() > 3 && f.substr(f.size() - 3) == ".QS") log = programDir + "/" + f;
  }
  ASSERT_FALSE(log.empty());
  const std::string whole = ReadFile(log);
  const std::string torn = temp / "torn.QS";
  WriteFile(torn, whole.substr(0, whole.size() - 5));

  Ran text = Reader({torn});
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(Has(text.out, "Run 1, started ")) << text.out;
  EXPECT_TRUE(Has(text.out, "Run 2  not finished")) << text.out;
  EXPECT_TRUE(Has(text.out, "DAMAGED at byte ")) << text.out;
  EXPECT_TRUE(Has(text.out, "run record is cut short")) << text.out;
  EXPECT_EQ(ReadFile(log), whole);
  EXPECT_EQ(ReadFile(torn), whole.substr(0, whole.size() - 5));
}

}  // namespace
}  // namespace quill::testing
