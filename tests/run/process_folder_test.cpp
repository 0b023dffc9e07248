/*
 * Runs one configured folder at a time through the folder stage and checks what it logs, counts,
 * shows and leaves on disk. Most tests build a tree under Work(), store an instruction list with
 * Configure(Program(...)), call Process and compare the returned log entries, turned into text by
 * Described, with the expected lines in order. A folder line mostly ends in four counters: files
 * examined, files deleted, subfolders found and subfolders removed. The fixture's run_ adds up
 * over the folders of one test, and the program has to be configured before its folder is
 * processed. The harder cases swap in links, mounts, immutable entries, failing log writes or a
 * replaced file system.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "folder_stage_fixture.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/packed_record.h"
#include "settings/settings_keys.h"
#include "support/bind_mount.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/swap_after_listing.h"
#include "support/throwaway_user.h"

namespace quill::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct FolderLevelCase : quilltest::NamedRow {
  bool createFolder;
  bool storeRecord;
  const char* listedSuffix;  // appended to the folder path as Code.lst lists it
  // 0 or -1. The value goes into the stored program and must come back unchanged in the folder's
  // record.
  std::int16_t subfolderFiles;
  std::string expected;
};

class FolderLevel : public FolderStageTest, public ::testing::WithParamInterface<FolderLevelCase> {};

// Each row must give exactly one log entry, the folder's own. The folder holds at most notes.txt,
// which TmpFiles() does not select, so the counters stay at 0/0/0/0 in the successful rows too.
TEST_P(FolderLevel, WritesOnlyTheFolderRecord) {
  const auto& c = GetParam();
  const std::string folder = Work("f");
  if (c.createFolder) WriteFile(folder + "/notes.txt", "x");
  // The record is stored under the path without the suffix, while Process gets the path with it.
  // The "/" row therefore passes only if both spellings lead to the same record.
  if (c.storeRecord) Configure(Program(folder, TmpFiles(), c.subfolderFiles));

  auto entries = Process(folder + c.listedSuffix);

  EXPECT_THAT(Described(entries), ElementsAre(c.expected));
  EXPECT_EQ(entries[0].folder.folder, folder);  // never with the trailing "/"
  EXPECT_EQ(entries[0].folder.subfolderFiles, c.subfolderFiles);
  EXPECT_EQ(window_.phases[0].front(), "検査中  -");
  EXPECT_EQ(window_.folderTexts, std::vector<std::string>{folder});
  // Reads as "if the folder was created, notes.txt is still there"; the MissingFolder row has
  // nothing to check.
  EXPECT_TRUE(Exists(folder + "/notes.txt") || !c.createFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FolderLevel,
    ::testing::Values(
        FolderLevelCase{"MissingFolder", false, true, "", 0, "FOLDER f 128 ﾌｫﾙﾀﾞを発見できません 0/0/0/0"},
        FolderLevelCase{"NoRecord", true, false, "", 0, "FOLDER f 128 ﾌﾟﾛｸﾞﾗﾑｺｰﾄﾞを発見できません 0/0/0/0"},
        FolderLevelCase{"NothingSelectedCopiesFlags", true, true, "", -1,
                        "FOLDER f 1 処理は正常終了しました 0/0/0/0"},
        FolderLevelCase{"TrailingSlashIsTheSameFolder", true, true, "/", 0,
                        "FOLDER f 1 処理は正常終了しました 0/0/0/0"}),
    quilltest::RowName());

struct ProtectionCase : quilltest::NamedRow {
  // 0 keeps a protection list in force and -1 switches it off. In the rows, ignoreUser decides
  // over keep.tmp and ignoreSystem over setup.exe.
  std::int16_t ignoreUser, ignoreSystem;
  std::vector<std::string> expected;
};

class Protection : public FolderStageTest, public ::testing::WithParamInterface<ProtectionCase> {};

// Four files meet two protection lists: keep.tmp matches the pattern added by ProtectName, and
// setup.exe is protected without the test adding anything. The hidden file and the read-only one
// have no protection and go in each row.
TEST_P(Protection, DeletesWhatTheGuardLetsThrough) {
  const auto& c = GetParam();
  const std::string f = Work("f");
  WriteFile(f + "/.hidden.tmp", "hh");
  WriteFile(f + "/a.tmp", "aaaa");
  chmod((f + "/a.tmp").c_str(), 0444);  // read-only does not stop the deletion
  WriteFile(f + "/keep.tmp", "k");
  WriteFile(f + "/setup.exe", "MZ");
  ProtectName("keep*");
  Configure(Program(f, {{kGetFile, "1, \"*.*\""}, {kDelete, "1"}}, 0, 0, c.ignoreUser, c.ignoreSystem));

  auto entries = Process(f);

  EXPECT_THAT(Described(entries), ElementsAreArray(c.expected));
  for (const auto& e : entries) {
    // The folder's closing record has no file part to check, so it is skipped.
    if (e.kind != kLogFile) continue;
    EXPECT_EQ(e.file.directory, f);
    EXPECT_EQ(e.file.folder, f);
    EXPECT_GT(e.file.size, 0) << e.file.fileName;  // taken before the attempt, also when protected
    EXPECT_GT(e.file.modified, 0) << e.file.fileName;
    // Ties disk to log in both directions: a file is still there exactly when its record says
    // protected.
    EXPECT_EQ(Exists(f + "/" + e.file.fileName), e.file.status == kStatusProtected) << e.file.fileName;
  }
  // Protected files count as examined, so this total and the byte total below are the same in all
  // four rows, whatever was deleted.
  EXPECT_EQ(run_.filesExamined, 4);
  // The sizes of .hidden.tmp, a.tmp, keep.tmp and setup.exe in that order, 9 bytes together.
  EXPECT_EQ(run_.bytesExamined, 2 + 4 + 1 + 2);
  EXPECT_EQ(window_.phases[0], (std::vector<std::string>{"検査中  -", "検索中  -"}));
  EXPECT_EQ(window_.phases[1], (std::vector<std::string>{"処理中  -", "削除中  -"}));
  // Progress shows the path with the folder cut off. setup.exe is the last of the four names in
  // order, and it is shown even in the rows where it is protected and stays.
  EXPECT_EQ(window_.progress.back(), "/setup.exe");
}

// The second counter follows the flags while the first stays at 4: 4/2 with both lists in force,
// 4/3 with one of them ignored, 4/4 with both ignored. Status 1 marks a deleted file and 3 a
// protected one.
INSTANTIATE_TEST_SUITE_P(
    Flags, Protection,
    ::testing::Values(
        ProtectionCase{"BothLists", 0, 0,
                       {"FILE f/.hidden.tmp 1 削除しました", "FILE f/a.tmp 1 削除しました",
                        "FILE f/keep.tmp 3 ファイル名が非削除指定されています",
                        "FILE f/setup.exe 3 ファイル名が非削除指定されています",
                        "FOLDER f 1 フォルダレベルは正常終了しました 4/2/0/0"}},
        ProtectionCase{"IgnoreUser", -1, 0,
                       {"FILE f/.hidden.tmp 1 削除しました", "FILE f/a.tmp 1 削除しました",
                        "FILE f/keep.tmp 1 削除しました", "FILE f/setup.exe 3 ファイル名が非削除指定されています",
                        "FOLDER f 1 フォルダレベルは正常終了しました 4/3/0/0"}},
        ProtectionCase{"IgnoreSystem", 0, -1,
                       {"FILE f/.hidden.tmp 1 削除しました", "FILE f/a.tmp 1 削除しました",
                        "FILE f/keep.tmp 3 ファイル名が非削除指定されています", "FILE f/setup.exe 1 削除しました",
                        "FOLDER f 1 フォルダレベルは正常終了しました 4/3/0/0"}},
        ProtectionCase{"IgnoreBoth", -1, -1,
                       {"FILE f/.hidden.tmp 1 削除しました", "FILE f/a.tmp 1 削除しました",
                        "FILE f/keep.tmp 1 削除しました", "FILE f/setup.exe 1 削除しました",
                        "FOLDER f 1 フォルダレベルは正常終了しました 4/4/0/0"}}),
    quilltest::RowName());

// Files and subfolder removals are interleaved: a subfolder can go only once its files and its own
// subfolders are gone, so c comes before b and b before a. The counters 4/4/4/3 stand for four
// .tmp files examined and deleted, and for a, a/b, a/b/c and keep found, of which keep stays.
TEST_F(FolderStageTest, EmptiedSubfoldersGoDeepestFirstAndAFolderWithAHiddenFileStays) {
  const std::string f = Work("f");
  WriteFile(f + "/x.tmp", "x");
  WriteFile(f + "/a/top.tmp", "t");
  WriteFile(f + "/a/b/mid.tmp", "m");
  WriteFile(f + "/a/b/c/deep.tmp", "d");
  // Not selected by the program, so it remains and keeps its folder from being empty. The
  // subfolder's record must then say that it still has contents, though a plain listing would hide
  // the file.
  WriteFile(f + "/keep/.profile", "p");
  Configure(Program(f, TmpFiles(), -1, -1));

  auto entries = Process(f);

  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/x.tmp 1 削除しました", "FILE f/a/b/c/deep.tmp 1 削除しました",
                          "SUB f/a/b/c 1 削除されました", "FILE f/a/b/mid.tmp 1 削除しました",
                          "SUB f/a/b 1 削除されました", "FILE f/a/top.tmp 1 削除しました",
                          "SUB f/a 1 削除されました", "SUB f/keep 2 サブオブジェクトが存在しています",
                          "FOLDER f 1 フォルダレベルは正常終了しました 4/4/4/3"));
  EXPECT_FALSE(Exists(f + "/a"));
  EXPECT_TRUE(Exists(f + "/keep/.profile"));
  // The record of f/a/b/c names the configured folder f here, not the direct parent f/a/b.
  EXPECT_EQ(entries[2].subfolder.folder, f);
  EXPECT_EQ(run_.foldersFound, 4);
  EXPECT_EQ(run_.foldersRemoved, 3);
}

// A link that matches the pattern is itself deleted and its target left alone, while a path that
// leaves the folder through ".." or through a link is refused with status 2. The refused entries
// still count as examined, which gives 4/2.
TEST_F(FolderStageTest, NeverDeletesThroughALinkNorOutsideTheFolder) {
  const std::string f = Work("f");
  WriteFile(Work("canary/c.tmp"), "canary");
  WriteFile(Work("canary/real.tmp"), "canary");
  WriteFile(Work("outside/real.tmp"), "outside");
  WriteFile(f + "/real.tmp", "r");
  ASSERT_EQ(symlink(Work("canary").c_str(), (f + "/link.tmp").c_str()), 0);
  // This link points to a folder, yet with both subfolder flags on it must be neither walked nor
  // counted as a subfolder: the last two counters stay 0 and no SUB record appears.
  ASSERT_EQ(symlink(Work("canary").c_str(), (f + "/sublink").c_str()), 0);
  // List 2 climbs out of the folder with "..", list 3 goes through the link.
  Configure(Program(f,
                    {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}, {kGetFile, "2, \"real.tmp\""},
                     {kListCopy, "3, 2"}, {kAddLeft, "2, \"../outside/\""}, {kDelete, "2"},
                     {kAddLeft, "3, \"sublink/\""}, {kDelete, "3"}},
                    -1, -1));

  // List 2 picks real.tmp after the first Delete has already named it, and the expected records
  // rely on it still being selected then. The prefixes turn it into ../outside/real.tmp and
  // sublink/real.tmp, both of which name existing files, so a missing guard would show as a lost
  // file.
  auto entries = Process(f);

  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/link.tmp 1 削除しました", "FILE f/real.tmp 1 削除しました",
                          "FILE f/../outside/real.tmp 2 フォルダの外を指すため削除しません",
                          "FILE f/sublink/real.tmp 2 フォルダの外を指すため削除しません",
                          "FOLDER f 1 フォルダレベルは正常終了しました 4/2/0/0"));
  ExpectCountersMatchRecords(entries);
  EXPECT_FALSE(Exists(f + "/link.tmp"));
  EXPECT_TRUE(Exists(Work("canary/c.tmp")));
  EXPECT_TRUE(Exists(Work("canary/real.tmp")));
  EXPECT_TRUE(Exists(Work("outside/real.tmp")));
  EXPECT_TRUE(Exists(f + "/sublink"));
}

// A root run over a user's folder: the user's links in the folder's own path
// are never followed, so their target is untouched and nothing of the folder
// is read (no first-seen date is recorded); the user's real folder is cleaned.
struct UsersPathCase : quilltest::NamedRow {
  const char* configured;  // below the user's home
  const char* refusedAt;   // the component named, or none: the folder is cleaned
};

class UsersPath : public FolderStageTest, public ::testing::WithParamInterface<UsersPathCase> {};

// Needs a second user account, so it is skipped where none can be had. The victim files belong to
// the running user and the home tree to the other one, which makes the links in it another user's
// links.
TEST_P(UsersPath, ARootRunFollowsNoLinkOfTheUsers) {
  const UsersPathCase& c = GetParam();
  ThrowAwayUser user;
  if (!user.available()) GTEST_SKIP() << user.reason();
  const std::string home = Work("home");
  WriteFile(Work("victim/a.tmp"), "root's");
  // Lets on/x lead to a real folder with a matching file, so that following the link would delete
  // something.
  WriteFile(Work("victims/x/a.tmp"), "root's");
  WriteFile(home + "/real/a.tmp", "user's");
  ASSERT_EQ(symlink(Work("victim").c_str(), (home + "/x").c_str()), 0);
  ASSERT_EQ(symlink(Work("victims").c_str(), (home + "/on").c_str()), 0);
  // The empty string stands for the home folder itself. The links are handed over as well as the
  // real folder, because the refusal depends on who owns the link.
  for (const char* mine : {"", "/real", "/real/a.tmp", "/x", "/on"}) user.Own(home + mine);
  const std::string folder = home + "/" + c.configured;
  // The date selection is there for its side effect: it records first-seen dates in SaveDate.lst,
  // so the absence of that file later shows that no file was looked at. The -1 serves in the same
  // way, as a refused folder's record must show 0 instead.
  Configure(Program(folder, {{kGetFile, "1, \"*.tmp\""}, {kSelectDateI, "1, 0"}, {kDelete, "1"}}, -1));

  const auto entries = Process(folder);

  // Checked before the rows part, so the victims must be intact in the cleaned row too.
  EXPECT_EQ(ReadFile(Work("victim/a.tmp")), "root's");
  EXPECT_EQ(ReadFile(Work("victims/x/a.tmp")), "root's");
  if (!c.refusedAt) {
    EXPECT_THAT(Described(entries), ElementsAre("FILE home/real/a.tmp 1 削除しました",
                                                "FOLDER home/real 1 フォルダレベルは正常終了しました 1/1/0/0"));
    return;
  }
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].folder.status, kStatusError);
  EXPECT_EQ(entries[0].folder.message,
            "「" + home + "/" + c.refusedAt + "」を信頼できないため、このフォルダは処理しません: 他のユーザーのリンクです");
  EXPECT_EQ(entries[0].folder.subfolderFiles, 0) << "the folder's program was read";
  EXPECT_FALSE(Exists(programDir_ / "SaveDate.lst")) << "the folder's files were looked at";
}

// For on/x the message must name "on", the first link met on the way, and not the last component
// x, which is a real folder behind that link.
INSTANTIATE_TEST_SUITE_P(Cases, UsersPath,
                         ::testing::Values(UsersPathCase{{"TheFolderIsTheUsersLink"}, "x", "x"},
                                           UsersPathCase{{"TheUsersLinkIsOnTheWay"}, "on/x", "on"},
                                           UsersPathCase{{"TheUsersRealFolderIsCleaned"}, "real", nullptr}),
                         quilltest::RowName());

// The folder is moved to f.moved and a link to victim takes its name once it has been listed.
// Deletion must stay with the folder that was listed, although its path now leads elsewhere.
TEST_F(FolderStageTest, TheFolderSwappedForALinkAfterItsListingIsNeverFollowed) {
  const std::string f = Work("f");
  for (const char* name : {"/a.tmp", "/b.tmp"}) {
    WriteFile(f + name, "mine");
    // The same names as in the folder, so that deleting by path through the new link would hit
    // these files.
    WriteFile(Work("victim") + name, "victim");
  }
  Configure(Program(f, TmpFiles()));

  SwapForLinkAfterListing swapper(f, Work("victim"));
  std::vector<LogEntry> entries;
  {
    // The replaced file system is in force for this block alone; the checks below run on the real
    // one.
    ScopedFileSystem scoped(swapper);
    entries = Process(f);
  }

  EXPECT_THAT(Described(entries), ElementsAre("FILE f/a.tmp 1 削除しました", "FILE f/b.tmp 1 削除しました",
                                              "FOLDER f 1 フォルダレベルは正常終了しました 2/2/0/0"));
  EXPECT_TRUE(Exists(Work("victim/a.tmp")));
  EXPECT_TRUE(Exists(Work("victim/b.tmp")));
  // The original a.tmp is gone from where its folder was moved to, so the deletion reached the
  // listed folder. The records keep the configured path f all the same.
  EXPECT_FALSE(Exists(Work("f.moved/a.tmp")));
}

TEST_F(FolderStageTest, DotsThatStayInsideTheFolderAreResolvedAndDeleted) {
  const std::string f = Work("f");
  WriteFile(f + "/a.tmp", "a");
  WriteFile(f + "/sub/b.tmp", "b");
  Configure(Program(f, {{kGetFile, "1, \"./*.tmp\""}, {kDelete, "1"}, {kGetFile, "2, \"sub/*.tmp\""},
                        {kAddLeft, "2, \"sub/../\""}, {kDelete, "2"}}));

  auto entries = Process(f);

  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/./a.tmp 1 削除しました", "FILE f/sub/../sub/b.tmp 1 削除しました",
                          "FOLDER f 1 フォルダレベルは正常終了しました 2/2/0/0"));
  EXPECT_FALSE(Exists(f + "/a.tmp"));
  EXPECT_FALSE(Exists(f + "/sub/b.tmp"));
}

// A bind mount of another folder of the same file system, and one of a single
// file: neither is walked, listed, removed or deleted, even when the program
// names them or an entry behind them outright.
TEST_F(FolderStageTest, BindMountsInsideTheFolderAreNeitherWalkedNorDeleted) {
  const std::string f = Work("f");
  WriteFile(f + "/x.tmp", "mine");
  // A bind mount needs an existing target of the same kind: a folder here, and an empty file for
  // the single file below.
  MakeDirs(f + "/bound");
  WriteFile(f + "/file.tmp", "");
  WriteFile(Work("other/x.tmp"), "other");
  WriteFile(Work("other/inner/y.tmp"), "other");
  WriteFile(Work("single.tmp"), "other");
  BindMount folder(Work("other"), f + "/bound");
  // Mounting may not be permitted where the tests run, which skips the test. Once the first mount
  // has worked, a failure of the second is a real error and is asserted.
  if (!folder.mounted()) GTEST_SKIP() << folder.reason();
  BindMount file(Work("single.tmp"), f + "/file.tmp");
  ASSERT_TRUE(file.mounted()) << file.reason();
  // List 1: the folder's files; list 2: x.tmp behind the mount; list 3: the mount point itself.
  Configure(Program(f,
                    {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}, {kGetFile, "2, \"x.tmp\""},
                     {kListCopy, "3, 2"}, {kAddLeft, "2, \"bound/\""}, {kDelete, "2"},
                     {kKillExeName, "3"}, {kAddMainName, "3, \"bound\""}, {kKillExeName, "3"}, {kDelete, "3"}},
                    -1, -1));

  auto entries = Process(f);

  // The counters 3/1/1/0 stand for file.tmp, x.tmp and bound/x.tmp examined, x.tmp alone deleted,
  // and bound found but kept. No record names bound/inner or its y.tmp, although both subfolder
  // flags are on, so the mount was not walked.
  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/file.tmp 2 マウントポイントのため削除しません", "FILE f/x.tmp 1 削除しました",
                          "FILE f/bound/x.tmp 2 マウントポイントのため削除しません",
                          "SUB f/bound 2 マウントポイントのため削除しません",
                          "FOLDER f 1 フォルダレベルは正常終了しました 3/1/1/0"));
  ExpectCountersMatchRecords(entries);
  EXPECT_TRUE(Exists(Work("other/x.tmp")));
  EXPECT_TRUE(Exists(Work("other/inner/y.tmp")));
  EXPECT_TRUE(Exists(Work("single.tmp")));
}

TEST_F(FolderStageTest, AnEntryWithANulByteIsNoFileSoTheGuardCannotBeSidestepped) {
  const std::string f = Work("f");
  WriteFile(f + "/setup.exe", "MZ");
  // The explicit length 7 is needed because a string built from the bare literal would end at the
  // NUL, after four characters. The entry becomes setup.exe, NUL, x: it differs from the protected
  // name as a string, but a C call would read it as setup.exe. It must not even be counted.
  Configure(Program(f, {{kGetFile, "1, \"*.exe\""}, {kAddRight, std::string("1, \"\0x\"", 7)}, {kDelete, "1"}}));

  auto entries = Process(f);

  EXPECT_THAT(Described(entries), ElementsAre("FOLDER f 1 フォルダレベルは正常終了しました 0/0/0/0"));
  EXPECT_TRUE(Exists(f + "/setup.exe"));
}

TEST_F(FolderStageTest, AFileThatCannotBeDeletedIsOnlyExamined) {
  const std::string f = Work("f");
  WriteFile(f + "/locked.tmp", "12345");
  WriteFile(f + "/free.tmp", "123");
  // Setting the immutable flag needs privileges and file system support, so the test is skipped
  // without them.
  if (!SetImmutable(f + "/locked.tmp", true)) GTEST_SKIP() << "chattr +i is not supported here";
  Configure(Program(f, TmpFiles()));

  auto entries = Process(f);
  // Cleared before the checks, because an immutable file could not be removed by any later
  // cleanup.
  SetImmutable(f + "/locked.tmp", false);

  EXPECT_THAT(Described(entries),
              ElementsAre("FILE f/free.tmp 1 削除しました", "FILE f/locked.tmp 2 ファイルは使用中でした",
                          "FOLDER f 1 フォルダレベルは正常終了しました 2/1/0/0"));
  EXPECT_EQ(entries[1].file.size, 5);
  // Both files are examined, 5 + 3 bytes, but only the 3 bytes of free.tmp count as deleted.
  EXPECT_EQ(run_.bytesExamined, 8);
  EXPECT_EQ(run_.bytesDeleted, 3);
  EXPECT_TRUE(Exists(f + "/locked.tmp"));
}

// The flag sits on the parent f, since removing an entry changes the folder that holds it; rmdir
// of pinned then fails with EPERM. The subfolder's record takes status 128 and the system's text,
// while the folder itself still ends normally with one subfolder found and none removed.
TEST_F(FolderStageTest, AnUnremovableEmptySubfolderIsAnErrorOfItsOwn) {
  const std::string f = Work("f");
  MakeDirs(f + "/pinned");
  if (!SetImmutable(f, true)) GTEST_SKIP() << "chattr +i is not supported here";
  Configure(Program(f, {}, 0, -1));

  auto entries = Process(f);
  SetImmutable(f, false);

  EXPECT_THAT(Described(entries), ElementsAre("SUB f/pinned 128 " + ErrorText(EPERM),
                                              "FOLDER f 1 フォルダレベルは正常終了しました 0/0/1/0"));
  EXPECT_TRUE(Exists(f + "/pinned"));
}

// A chain of folders of 255-byte names below parent, down past 65,535 bytes
// of path, holding a file and an empty folder at the bottom; removed when done.
class ChainPastTheRecordLimit {
 public:
  // Works relative to the descriptor of the level above, because an absolute path of this length
  // is past what the system accepts in one call. All descriptors stay open, as the destructor and
  // Holds need them.
  explicit ChainPastTheRecordLimit(const std::string& parent) : path_(parent) {
    levels_.push_back(open(parent.c_str(), O_RDONLY | O_DIRECTORY));
    // Each level adds 256 bytes, the "/" and the name. From a parent path of 40 bytes, 255 levels
    // make 65,320, which still fits, and the 256th makes 65,576 and ends the loop. The bottom
    // folder's own path is thus the first one past the limit.
    while (path_.size() <= kMaxStringBytes) {
      mkdirat(levels_.back(), kName.c_str(), 0755);
      levels_.push_back(openat(levels_.back(), kName.c_str(), O_RDONLY | O_DIRECTORY));
      path_ += "/" + kName;
    }
    close(openat(levels_.back(), "deep.tmp", O_CREAT | O_WRONLY, 0644));
    mkdirat(levels_.back(), "empty", 0755);
  }
  // Takes the chain down from the bottom, as a folder has to be empty to be removed. Calls on
  // entries already gone just fail and are ignored.
  ~ChainPastTheRecordLimit() {
    unlinkat(levels_.back(), "deep.tmp", 0);
    unlinkat(levels_.back(), "empty", AT_REMOVEDIR);
    // Stops before index 0, which is the parent: that folder was there before the chain and is
    // only closed.
    for (std::size_t i = levels_.size() - 1; i > 0; --i) {
      close(levels_[i]);
      unlinkat(levels_[i - 1], kName.c_str(), AT_REMOVEDIR);
    }
    close(levels_[0]);
  }
  const std::string& path() const { return path_; }  // of the bottom folder
  // Asks through the open descriptor of the bottom folder, whose path is too long to pass. A link
  // would count as present by itself, whatever its target.
  bool Holds(const char* name) const { return faccessat(levels_.back(), name, F_OK, AT_SYMLINK_NOFOLLOW) == 0; }

 private:
  const std::string kName = std::string(255, 'd');
  std::string path_;
  // Open descriptors owned by this object, from the parent at index 0 to the bottom folder at the
  // back.
  std::vector<int> levels_;
};

// A file or folder whose record the log cannot hold stays, says so in a
// record cut to fit, and the folder goes on with its other entries.
TEST_F(FolderStageTest, AnEntryTooLongForItsRecordStaysAndTheFolderGoesOn) {
  const std::string f = Work("f");
  WriteFile(f + "/a.tmp", "a");
  WriteFile(f + "/z.tmp", "z");
  // Being a local object, it clears the chain before the fixture is torn down, also when an
  // assertion ends the test early.
  ChainPastTheRecordLimit chain(f);
  Configure(Program(f, TmpFiles(), -1, -1));

  const auto entries = Process(f);

  EXPECT_FALSE(Exists(f + "/a.tmp"));
  EXPECT_FALSE(Exists(f + "/z.tmp"));
  EXPECT_TRUE(chain.Holds("deep.tmp"));
  EXPECT_TRUE(chain.Holds("empty"));
  ASSERT_FALSE(entries.empty());
  // The entries that stay do not turn the folder's closing record into an error.
  EXPECT_EQ(entries.back().folder.status, kStatusDone) << entries.back().folder.message;
  int tooLong = 0;
  for (const LogEntry& e : entries) {
    const std::string& message = e.kind == kLogFile ? e.file.message : e.subfolder.message;
    if (message != "パスが長すぎて記録できないため削除しません") continue;
    ++tooLong;
    // For a file the overlong part is the directory, for a subfolder its whole path.
    const std::string& cut = e.kind == kLogFile ? e.file.directory : e.subfolder.path;
    EXPECT_EQ(e.kind == kLogFile ? e.file.status : e.subfolder.status, kStatusNotDone);
    // The limit includes the ellipsis, which takes three bytes in UTF-8.
    EXPECT_LE(cut.size(), kMaxStringBytes);
    EXPECT_TRUE(cut.ends_with("\u2026")) << "a cut text is marked";
    EXPECT_EQ(cut.rfind(f, 0), 0u) << "a cut text keeps its beginning";
  }
  EXPECT_EQ(tooLong, 3) << "the deep file, the empty folder beside it and the folder holding both";
  ExpectCountersMatchRecords(entries);
}

TEST_F(FolderStageTest, SizesPast31BitsAreClampedInsteadOfBreakingTheRunOff) {
  const std::string f = Work("f"), g = Work("g");
  WriteFile(f + "/huge.tmp", "");
  // 3LL << 30 is 3,221,225,472, above the signed 32-bit maximum of 2,147,483,647 that the record
  // must show instead.
  ASSERT_EQ(truncate((f + "/huge.tmp").c_str(), 3LL << 30), 0);  // sparse: no 3 GiB written
  WriteFile(g + "/small.tmp", "abc");
  Configure(Program(f, TmpFiles()));
  Configure(Program(g, TmpFiles()));

  auto first = Process(f);
  auto second = Process(g);

  EXPECT_THAT(Described(first), ElementsAre("FILE f/huge.tmp 1 削除しました",
                                            "FOLDER f 1 フォルダレベルは正常終了しました 1/1/0/0"));
  EXPECT_EQ(first[0].file.size, 2147483647);
  EXPECT_THAT(Described(second), ElementsAre("FILE g/small.tmp 1 削除しました",
                                             "FOLDER g 1 フォルダレベルは正常終了しました 1/1/0/0"));
  // The total is already at the maximum after the first folder, so the 3 bytes of small.tmp must
  // leave it there and not wrap it round. The file count still goes up to 2.
  EXPECT_EQ(run_.bytesExamined, 2147483647);
  EXPECT_EQ(run_.bytesDeleted, 2147483647);
  EXPECT_EQ(run_.filesDeleted, 2);
}

TEST_F(FolderStageTest, EntriesGoneWhenTheirTurnComesGiveNoRecord) {
  const std::string f = Work("f");
  WriteFile(f + "/a.tmp", "a");
  // The second Delete lists a.tmp again and a name that never existed.
  Configure(Program(f, {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}, {kAddRight, "1, \"x\""}, {kDelete, "1"},
                        {kKillRight, "1, 1"}, {kDelete, "1"}}));

  // AddRight turns a.tmp into a.tmpx, which is never on disk, and KillRight cuts the x off again,
  // so the third Delete names a file that has already gone. Neither adds a record or raises the
  // examined count.
  auto entries = Process(f);

  EXPECT_THAT(Described(entries), ElementsAre("FILE f/a.tmp 1 削除しました",
                                              "FOLDER f 1 フォルダレベルは正常終了しました 1/1/0/0"));
  EXPECT_EQ(run_.filesExamined, 1);
}

TEST_F(FolderStageTest, AFailedRecordWriteBreaksOnlyThisFolderOff) {
  const std::string f = Work("f"), g = Work("g");
  WriteFile(f + "/a.tmp", "a");
  WriteFile(f + "/b.tmp", "b");
  WriteFile(g + "/c.tmp", "c");
  Configure(Program(f, TmpFiles()));
  Configure(Program(g, TmpFiles()));
  // One worker deletes nothing ahead of its record; a pool's window is its own case.
  WriteRangeSetting(store_, kDeleteWorkersSetting, 1);

  {
    // The first write is the record of a.tmp, which comes after its deletion. The block ends
    // before the log is read back, so the second folder and TakeLog see only this one failure.
    FailingWrites failing({1});
    ProcessFolder(stage_, f);
    ProcessFolder(stage_, g);
  }

  // a.tmp has no line of its own, yet it is counted as 1/1 in the folder's error record, because
  // it was deleted before its record failed.
  EXPECT_THAT(Described(TakeLog()),
              ElementsAre("FOLDER f 128 " + ErrorText(ENOSPC) + " 1/1/0/0", "FILE g/c.tmp 1 削除しました",
                          "FOLDER g 1 フォルダレベルは正常終了しました 1/1/0/0"));
  EXPECT_TRUE(Exists(f + "/b.tmp"));  // the entries after the failure are left alone
}

TEST_F(FolderStageTest, AFailedWriteOnTheErrorPathReachesTheRun) {
  const std::string f = Work("f");
  WriteFile(f + "/a.tmp", "a");
  Configure(Program(f, TmpFiles()));

  // The first failure hits the record of a.tmp and the second the folder's error record that
  // should report it. With no way left to log the error, it must be thrown to the caller.
  FailingWrites failing({1, 2});
  try {
    ProcessFolder(stage_, f);
    ADD_FAILURE() << "the failure did not reach the caller";
  } catch (const QuillError& e) {
    EXPECT_EQ(std::string(e.what()), ErrorText(ENOSPC));
  }
}

// Nothing is configured, so the failing write is the folder's own record that no program was
// found. Unlike the case above, this failure must not be thrown.
TEST_F(FolderStageTest, AFailedRecordWriteOfAFolderWithoutProgramIsIgnored) {
  MakeDirs(Work("f"));
  FailingWrites failing({1});
  EXPECT_NO_THROW(ProcessFolder(stage_, Work("f")));
}

TEST_F(FolderStageTest, ADamagedProtectedPatternBreaksTheFolderOffWithItsText) {
  const std::string f = Work("f");
  WriteFile(f + "/a.tmp", "a");
  // The bracket is never closed, so the pattern is malformed. Storing it raises nothing; the error
  // comes up once a file is checked against it.
  ProtectName("[abc");
  Configure(Program(f, TmpFiles()));

  auto entries = Process(f);

  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].folder.status, kStatusError);
  EXPECT_FALSE(entries[0].folder.message.empty());
  // a.tmp was counted before the pattern failed on it, but it gets no record and stays on disk.
  EXPECT_EQ(entries[0].folder.filesExamined, 1);
  EXPECT_TRUE(Exists(f + "/a.tmp"));
}

}  // namespace
}  // namespace quill::testing
