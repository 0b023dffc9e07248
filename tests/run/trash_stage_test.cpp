// The folder stage with "UseTrash" on: what would be deleted goes to the
// trash, logged as done with its own message; a file without a usable trash
// stays, and says why.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "folder_stage_fixture.h"
#include "platform/errors.h"

namespace quill::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Points the home trash at a folder inside the test's own temporary directory, so no run touches
// the user's real one. The data folder is only named here, not created; the last test counts on
// its absence.
class TrashStageTest : public FolderStageTest {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) savedDataHome_ = old;
    // The environment belongs to the whole process, so the old value has to be saved before this
    // line and restored in TearDown, or later tests would inherit a folder that no longer exists.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    store_.WriteSetting("Quillsweep", "System", "UseTrash", "1");
  }
  void TearDown() override {
    if (savedDataHome_) setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  // Members are initialised in the order they are declared: data is built from home and trash from
  // data, so these three must stay in this order.
  TempDir home;
  std::string data = home / "data";
  std::string trash = data + "/Trash";
  // Empty means the variable was not set at all; TearDown then unsets it instead of leaving an
  // empty value behind.
  std::optional<std::string> savedDataHome_;
};

TEST_F(TrashStageTest, FilesGoToTheTrashAndEmptiedSubfoldersAreStillRemoved) {
  const std::string f = Work("f");
  WriteFile(f + "/a.tmp", std::string(10, 'a'));
  WriteFile(f + "/sub/a.tmp", std::string(5, 'b'));
  WriteFile(f + "/setup.tmp", "kept");
  ProtectName("setup.tmp");
  Configure(Program(f, TmpFiles(), -1, -1));

  auto entries = Process(f);

  // In the summary 3/2/1/1, three files were handled and two left the folder, while the one
  // subfolder was seen and removed. The protected file counts as handled only.
  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/a.tmp 1 ごみ箱に移動しました", "FILE f/setup.tmp 3 ファイル名が非削除指定されています",
                          "FILE f/sub/a.tmp 1 ごみ箱に移動しました", "SUB f/sub 1 削除されました",
                          "FOLDER f 1 フォルダレベルは正常終了しました 3/2/1/1"));
  EXPECT_EQ(run_.filesDeleted, 2);
  // 10 bytes from the first a.tmp and 5 from the second; the kept setup.tmp adds nothing.
  EXPECT_EQ(run_.bytesDeleted, 15);
  EXPECT_FALSE(Exists(f + "/sub"));
  EXPECT_EQ(ReadFile(f + "/setup.tmp"), "kept");
  // The same name from two folders: the second gets a numbered one, and each
  // info names where its file came from.
  EXPECT_EQ(ReadFile(trash + "/files/a.tmp"), std::string(10, 'a'));
  EXPECT_EQ(ReadFile(trash + "/files/a.2.tmp"), std::string(5, 'b'));
  EXPECT_THAT(ReadFile(trash + "/info/a.tmp.trashinfo"), HasSubstr("\nPath=" + f + "/a.tmp\n"));
  EXPECT_THAT(ReadFile(trash + "/info/a.2.tmp.trashinfo"), HasSubstr("\nPath=" + f + "/sub/a.tmp\n"));
}

TEST_F(TrashStageTest, ATrashThatIsALinkTakesNothingAndNothingIsDeleted) {
  const std::string f = Work("f");
  const std::string bait = home / "bait";
  // The link's target has both subfolders a trash needs, so code that followed the link would find
  // a usable trash and the checks below would catch it.
  MakeDirs(bait + "/files");
  MakeDirs(bait + "/info");
  MakeDirs(data);
  ASSERT_EQ(symlink(bait.c_str(), trash.c_str()), 0);
  WriteFile(f + "/a.tmp", "a");
  WriteFile(f + "/b.tmp", "b");
  Configure(Program(f, TmpFiles()));

  auto entries = Process(f);

  const std::string why = "ごみ箱に移動できませんでした（" + trash + " がシンボリックリンクです）";
  EXPECT_THAT(Described(entries), ElementsAre("FILE f/a.tmp 2 " + why, "FILE f/b.tmp 2 " + why,
                                              "FOLDER f 1 フォルダレベルは正常終了しました 2/0/0/0"));
  EXPECT_EQ(ReadFile(f + "/a.tmp"), "a");
  EXPECT_EQ(ReadFile(f + "/b.tmp"), "b");
  EXPECT_TRUE(std::filesystem::is_empty(bait + "/files"));
  EXPECT_TRUE(std::filesystem::is_empty(bait + "/info"));
  EXPECT_EQ(run_.filesDeleted, 0);
}

TEST_F(TrashStageTest, NeverTrashesThroughALinkNorOutsideTheFolder) {
  const std::string f = Work("f");
  WriteFile(Work("canary/real.tmp"), "canary");
  WriteFile(Work("outside/real.tmp"), "outside");
  WriteFile(f + "/real.tmp", "r");
  ASSERT_EQ(symlink(Work("canary").c_str(), (f + "/sublink").c_str()), 0);
  // Lists 2 and 3 are copied from list 1 while it holds real.tmp. AddLeft then puts a prefix
  // before the name, giving ../outside/real.tmp and sublink/real.tmp, two ways out of the folder
  // that Delete must turn down.
  Configure(Program(f,
                    {{kGetFile, "1, \"real.tmp\""}, {kListCopy, "2, 1"}, {kListCopy, "3, 1"}, {kDelete, "1"},
                     {kAddLeft, "2, \"../outside/\""}, {kDelete, "2"}, {kAddLeft, "3, \"sublink/\""}, {kDelete, "3"}}));

  auto entries = Process(f);

  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/real.tmp 1 ごみ箱に移動しました",
                          "FILE f/../outside/real.tmp 2 フォルダの外を指すため削除しません",
                          "FILE f/sublink/real.tmp 2 フォルダの外を指すため削除しません",
                          "FOLDER f 1 フォルダレベルは正常終了しました 3/1/0/0"));
  EXPECT_EQ(ReadFile(Work("canary/real.tmp")), "canary");
  EXPECT_EQ(ReadFile(Work("outside/real.tmp")), "outside");
  EXPECT_EQ(ReadFile(trash + "/files/real.tmp"), "r");
}

TEST_F(TrashStageTest, OffUnlessTheSettingIsOne) {
  for (const char* value : {"0", "yes", ""}) {
    SCOPED_TRACE(value);
    store_.WriteSetting("Quillsweep", "System", "UseTrash", value);
    // The same stage object serves all three rounds, so what it holds from the round before is
    // cleared and the newly written setting takes effect.
    stage_.useTrash.reset();
    stage_.trash.reset();
    const std::string f = Work(std::string("f") + value);
    WriteFile(f + "/a.tmp", "a");
    Configure(Program(f, TmpFiles()));
    EXPECT_THAT(Described(Process(f)), ::testing::Contains(HasSubstr("1 削除しました")));
    EXPECT_FALSE(Exists(f + "/a.tmp"));
  }
  EXPECT_FALSE(Exists(data)) << "no trash is made while the setting is off";
}

}  // namespace
}  // namespace quill::testing
