/*
 * Checks how the program finds its own folder, the user's data home and, from these two, the
 * directory it keeps its files in. The choice falls on the programs' folder, on a per-user folder
 * below the data home, or on a refusal. Each case arranges a scene in a temporary directory, makes
 * the call with simulated access answers where needed, and then checks both the answer and what
 * was created on disk. Cases that give a file to another user run only as root.
 */
#include "platform/program_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/errors.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::Exists;
using testing::MakeDirs;
using testing::TempDir;
using testing::WriteFile;

// Has to differ from the user running the tests. No account need exist for it, since lchown takes
// the bare number.
constexpr uid_t kOtherUser = 65534;

TEST(ExecutableDirectory, IsTheFolderOfTheRunningProgram) {
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ExecutableDirectory(), exe.parent_path().string());
}

TEST(ExecutableDirectory, RaisesWhenTheProgramCannotBeFound) {
  testing::FaultInjectingFileSystem faulty;
  faulty.FailNth(FsCall::ReadLink, 1, ENOENT);
  testing::ScopedFileSystem use(faulty);
  EXPECT_THROW(ExecutableDirectory(), QuillError);
}

TEST(DataHome, IsXdgDataHomeWhenAbsoluteElseBelowHome) {
  const char* keptXdg = std::getenv("XDG_DATA_HOME");
  const char* keptHome = std::getenv("HOME");
  // Copied because setenv and unsetenv may invalidate what getenv returned. The pointers are
  // afterwards used only to tell an unset variable from an empty one.
  const std::string xdg = keptXdg ? keptXdg : "", home = keptHome ? keptHome : "";
  // The trailing slashes here and below must not show in the results: "/home/u/" gives
  // "/home/u/.local/share" without a doubled slash.
  setenv("HOME", "/home/u/", 1);
  setenv("XDG_DATA_HOME", "/data/u/", 1);
  EXPECT_EQ(DataHome(), "/data/u");
  setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(DataHome(), "/home/u/.local/share");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DataHome(), "/home/u/.local/share");
  // The environment belongs to the whole process, so it is put back for the tests that run later.
  keptXdg ? setenv("XDG_DATA_HOME", xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  keptHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

// What each case finds: the programs' folder, the per-user folder, or a refusal.
enum class Chosen { Executable, DataFolder, Refused };

// The temporary directory must stay the first member: members are initialised in order of
// declaration, and both paths are built from it.
struct Scene {
  TempDir temp;
  std::string programs = temp / "usr-like/lib/quillsweep";
  std::string dataHome = temp / "home/.local/share";
  std::string folder() const { return dataHome + "/quillsweep"; }
};

struct ChoiceCase : quilltest::NamedRow {
  bool programsWritable;
  DataFolder mode;
  std::function<void(Scene&)> arrange;
  Chosen chosen;
  bool needsRoot = false;  // hands a file to another user
};

// Changes the owner of a link itself, not of its target, so a link can belong to another user
// while the folder behind it stays the tester's own. A failed assertion leaves only this helper;
// the caller goes on.
void Own(const std::string& path, uid_t uid) { ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path; }

// The per-user folder as a link to a folder of the user's own outside the data home.
void LinkToAFolderElsewhere(Scene& s) {
  MakeDirs(s.temp / "elsewhere");
  // The final check follows the link and expects exactly 0700, so the target needs that mode
  // beforehand.
  chmod((s.temp / "elsewhere").c_str(), 0700);
  MakeDirs(s.dataHome);
  ASSERT_EQ(symlink((s.temp / "elsewhere").c_str(), s.folder().c_str()), 0);
}

// The inner braces fill the NamedRow base. A programs' folder that cannot be written to is still
// chosen if it holds a Code.lst of the user's own; one owned by somebody else does not count, and
// the choice moves on to the per-user folder.
const ChoiceCase kChoices[] = {
    {{"WritableProgramFolderIsTheProgramDirectory"}, true, DataFolder::Create, [](Scene&) {}, Chosen::Executable},
    {{"ReadOnlyProgramFolderWithTheUsersCodeLst"}, false, DataFolder::Create,
     [](Scene& s) { WriteFile(s.programs + "/Code.lst", ""); }, Chosen::Executable},
    {{"ReadOnlyProgramFolderGivesTheDataFolder"}, false, DataFolder::Create, [](Scene&) {}, Chosen::DataFolder},
    {{"LookingOnlyCreatesNothing"}, false, DataFolder::LookOnly, [](Scene&) {}, Chosen::DataFolder},
    {{"TheUsersOwnLinkIsFollowed"}, false, DataFolder::Create,
     [](Scene& s) { LinkToAFolderElsewhere(s); }, Chosen::DataFolder},
    {{"FolderOthersMayWriteToIsRefused"}, false, DataFolder::Create,
     [](Scene& s) {
       MakeDirs(s.folder());
       chmod(s.folder().c_str(), 0777);
     },
     Chosen::Refused},
    {{"AFileInPlaceOfTheFolderIsRefused"}, false, DataFolder::LookOnly,
     [](Scene& s) { WriteFile(s.folder(), ""); }, Chosen::Refused},
    {{"ASharedDataHomeWithoutTheStickyBitIsRefused"}, false, DataFolder::Create,
     [](Scene& s) {
       MakeDirs(s.dataHome);
       // Without the sticky bit, anyone who may write to this directory could rename or replace
       // the per-user folder inside it.
       chmod(s.dataHome.c_str(), 0777);
     },
     Chosen::Refused},
    {{"AnotherUsersCodeLstDoesNotCount"}, false, DataFolder::Create,
     [](Scene& s) {
       WriteFile(s.programs + "/Code.lst", "");
       Own(s.programs + "/Code.lst", kOtherUser);
     },
     Chosen::DataFolder, true},
    {{"AnotherUsersLinkIsRefused"}, false, DataFolder::Create,
     [](Scene& s) {
       LinkToAFolderElsewhere(s);
       Own(s.folder(), kOtherUser);
     },
     Chosen::Refused, true},
    {{"AnotherUsersFolderIsRefused"}, false, DataFolder::LookOnly,
     [](Scene& s) {
       MakeDirs(s.folder());
       // The mode is as strict as required, so the owner is the one thing left to refuse.
       chmod(s.folder().c_str(), 0700);
       Own(s.folder(), kOtherUser);
     },
     Chosen::Refused, true},
    {{"AnotherUsersDataHomeIsRefusedBeforeAnythingIsMadeInIt"}, false, DataFolder::Create,
     [](Scene& s) {
       MakeDirs(s.dataHome);
       Own(s.dataHome, kOtherUser);
     },
     Chosen::Refused, true},
};

class ProgramDirectoryChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ProgramDirectoryChoice, FollowsTheRule) {
  const ChoiceCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  Scene s;
  MakeDirs(s.programs);
  c.arrange(s);
  // Noted after the scene is arranged and before the call, so that what the call creates can be
  // told from what the case put there.
  const bool dataHomeWasThere = Exists(s.dataHome);
  const bool folderWasThere = Exists(s.folder());

  testing::FaultInjectingFileSystem faulty;
  // Root may write anywhere: the folder's answer is given instead.
  if (!c.programsWritable) faulty.FailNth(FsCall::AccessAt, 1, EACCES, /*sticky=*/true);
  // Installed after the scene is built, so the simulated faults do not disturb the setup.
  testing::ScopedFileSystem use(faulty);
  if (c.chosen == Chosen::Refused) {
    try {
      ChooseProgramDirectory(s.programs, s.dataHome, c.mode);
      ADD_FAILURE() << "not refused";
    } catch (const QuillError& e) {
      // The text is checked as well, so that a QuillError raised for some other reason does not
      // pass as a refusal.
      EXPECT_NE(std::string(e.what()).find("はプログラムのフォルダに使えません: "), std::string::npos) << e.what();
    }
    EXPECT_EQ(Exists(s.folder()), folderWasThere) << "a refusal makes nothing";
    return;
  }
  const std::string chosen = ChooseProgramDirectory(s.programs, s.dataHome, c.mode);
  if (c.chosen == Chosen::Executable) {
    EXPECT_EQ(chosen, s.programs);
    EXPECT_FALSE(Exists(s.dataHome)) << "the data home was made for nothing";
    return;
  }
  EXPECT_EQ(chosen, s.folder());
  if (c.mode == DataFolder::LookOnly) {
    // The answer names a folder that need not exist; looking must not create even its parent.
    EXPECT_FALSE(Exists(s.dataHome));
    return;
  }
  struct stat st{};
  // stat follows links, so in the case with the user's own link the target is what gets judged.
  ASSERT_EQ(stat(chosen.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask takes in the setuid, setgid and sticky bits along with the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  if (!dataHomeWasThere) {
    ASSERT_EQ(stat(s.dataHome.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "a missing data home is made 0700";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramDirectoryChoice, ::testing::ValuesIn(kChoices), quilltest::RowName());

TEST(ProgramDirectoryChoice, BelowUsrEvenRootKeepsNothingBesideThePrograms) {
  // Writable by root and by nobody else: the package's folder is never the program directory.
  TempDir temp;
  EXPECT_EQ(ChooseProgramDirectory("/usr/lib/quillsweep-not-installed", temp / "data", DataFolder::LookOnly),
            temp / "data/quillsweep");
  // The bare "/usr" is the edge of the rule: a comparison with the prefix "/usr/" alone would let
  // it through.
  EXPECT_EQ(ChooseProgramDirectory("/usr", temp / "data", DataFolder::LookOnly), temp / "data/quillsweep");
}

}  // namespace
}  // namespace quill
