/*
 * Moves real files into trashes built below a temporary folder and checks what lands in files/ and
 * info/, or the reason given when a move is refused. TrashTest holds what the tests share: a work
 * folder, a home trash path, a clock set by hand and Move, which opens the source folder and calls
 * MoveToTrash. The fixtures derived from it add tables of spoilt trashes or a second file system.
 * Refusals are checked from both sides: the file keeps its place, and in the tables of spoilt
 * trashes nothing may have arrived in the folders either. One test repeats a move with each file
 * system call failing in turn.
 */
#include "platform/trash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>

#include "platform/clock.h"
#include "platform/trash_restore.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/temp_dir.h"
#include "support/throwaway_user.h"

namespace quill {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::SetImmutable;
using testing::TempDir;
using testing::WriteFile;

// Decoded independently of the writer, so a fault in its encoding shows.
std::string PercentDecoded(const std::string& text) {
  // Works byte by byte: "%E6%97%A5" gives the three bytes of one character. A percent sign with
  // fewer than two characters after it is copied as it is.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of "Key=" in a .trashinfo.
std::string InfoValue(const std::string& info, const std::string& key) {
  // The newline in front ties the key to the start of a line, so the same word inside a value is
  // not taken for it. A key on the very first line is not found, which suits a format whose first
  // line is the group.
  const auto at = info.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  // Skips the newline and the equals sign around the key: for "\nPath=/a" found at 12, the value
  // starts at 12 + 4 + 2 = 18.
  const auto start = at + key.size() + 2;
  // Without a closing newline find gives npos, and the length is then large enough to take the
  // rest of the text.
  return info.substr(start, info.find('\n', start) - start);
}

mode_t ModeOf(const std::string& path) {
  // Zeroed, so a path that cannot be read gives mode 0 and fails the comparison instead of passing
  // by chance. lstat looks at a link itself, not at its target.
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes only the work folder. The data home is left out on purpose, so a test can see the
    // trash create it.
    testing::MakeDirs(work);
    SetClock(&clock_);
  }
  // The clock is a member of this fixture, so the global pointer to it must be cleared before the
  // fixture goes.
  void TearDown() override { SetClock(nullptr); }

  // The folder is passed twice, as a descriptor and as a path, and both must name the same folder;
  // name is one entry in it.
  TrashOutcome Move(const std::string& folder, const std::string& name) {
    Fd dir(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return trash.MoveToTrash(dir.get(), folder, name);
  }

  TempDir temp;
  // The initializers below run in the order of declaration, and home and trash both build on data,
  // so keep this order.
  std::string data = temp / "data";
  std::string work = temp / "work";
  std::string home = data + "/Trash";
  ManualClock clock_{1766224800};  // 2025-12-20 10:00 UTC
  Trash trash{data, getuid()};
};

TEST_F(TrashTest, MovesAFileIntoTheHomeTrashWithItsInfoWrittenFirst) {
  WriteFile(work + "/report.tmp", "contents");
  const TrashOutcome out = Move(work, "report.tmp");
  ASSERT_TRUE(out.moved) << out.message;
  EXPECT_EQ(out.trashFolder, home);
  EXPECT_EQ(out.trashedName, "report.tmp");
  EXPECT_FALSE(Exists(work + "/report.tmp"));
  EXPECT_EQ(ReadFile(home + "/files/report.tmp"), "contents");

  const std::string info = ReadFile(home + "/info/report.tmp.trashinfo");
  // DeletionDate is in local time, so the expected text is made with localtime_r and the test
  // holds in any time zone.
  const std::time_t when = clock_.Now();
  struct tm local {};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  EXPECT_EQ(info, "[Trash Info]\nPath=" + work + "/report.tmp\nDeletionDate=" + date + "\n");
  // Every folder the trash needed was made private to the user.
  for (const std::string& folder : {data, home, home + "/files", home + "/info"})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  EXPECT_EQ(ModeOf(home + "/info/report.tmp.trashinfo"), 0600u);
}

struct NameRow : quilltest::NamedRow {
  const char* file;
  const char* encoded;  // the end of Path= after the folder
};

class TrashedName : public TrashTest, public ::testing::WithParamInterface<NameRow> {};

// The desktop restores from the Path of the .trashinfo: decoding it must give
// the original path, and moving the file back must give the same bytes.
TEST_P(TrashedName, IsEncodedInItsInfoAndRestoresByteForByte) {
  const NameRow& row = GetParam();
  // The length is given because the text begins with a NUL. The 12 bytes are the 11 written ones
  // and the literal's own closing NUL, so the contents have zero bytes at the start and in the
  // middle.
  const std::string bytes = std::string("\0\x01\xff binary ", 12) + row.file;
  WriteFile(work + "/" + row.file, bytes);
  const TrashOutcome out = Move(work, row.file);
  ASSERT_TRUE(out.moved) << out.message;

  const std::string path = InfoValue(ReadFile(home + "/info/" + out.trashedName + ".trashinfo"), "Path");
  // The folder part is compared unencoded: slashes stay as they are, and the temporary path must
  // itself hold nothing that needs encoding.
  EXPECT_EQ(path, work + "/" + row.encoded);
  // As a restore reads it back: the path it came from, and when.
  const std::optional<TrashEntry> entry = ParseTrashInfo(ReadFile(home + "/info/" + out.trashedName + ".trashinfo"));
  ASSERT_TRUE(entry.has_value());
  // The date went out as local time and must come back as the same second.
  EXPECT_EQ(entry->deletedAt, clock_.Now());
  const std::string restored = entry->originalPath;
  ASSERT_EQ(restored, work + "/" + row.file);
  // A plain rename is enough, since the trash and the work folder lie below the same temporary
  // folder.
  ASSERT_EQ(rename((home + "/files/" + out.trashedName).c_str(), restored.c_str()), 0);
  EXPECT_EQ(ReadFile(restored), bytes);
}

// Encoding goes by bytes, so one Japanese character takes three escapes. The percent sign must be
// escaped too, or a name that holds one would decode to something else.
INSTANTIATE_TEST_SUITE_P(
    Names, TrashedName,
    ::testing::Values(NameRow{{"Plain"}, "a.tmp", "a.tmp"},
                      NameRow{{"Blank"}, "a b.tmp", "a%20b.tmp"},
                      NameRow{{"PercentSign"}, "100%.tmp", "100%25.tmp"},
                      NameRow{{"UriDelimiters"}, "#x?y&z.tmp", "%23x%3Fy%26z.tmp"},
                      NameRow{{"Japanese"}, "日記.tmp", "%E6%97%A5%E8%A8%98.tmp"},
                      NameRow{{"Newline"}, "two\nlines", "two%0Alines"},
                      NameRow{{"Unreserved"}, "A-z_0.9~", "A-z_0.9~"}),
    quilltest::RowName());

struct InfoRow : quilltest::NamedRow {
  const char* text;
};
class NoTrashInfo : public ::testing::TestWithParam<InfoRow> {};

// A file of info/ that is no trash info names no entry, so nothing is restored from it.
TEST_P(NoTrashInfo, NamesNoEntry) { EXPECT_FALSE(ParseTrashInfo(GetParam().text).has_value()); }

// Each text is a good info with one thing missing or wrong, so a parser that skips that single
// check fails its row. CutPercent leaves one hex digit after the percent sign, and DateWithJunk
// adds one character to a full date.
INSTANTIATE_TEST_SUITE_P(
    Texts, NoTrashInfo,
    ::testing::Values(InfoRow{{"NoGroup"}, "Path=/a\nDeletionDate=2025-12-20T10:00:00\n"},
                      InfoRow{{"OtherGroup"}, "[Desktop Entry]\nPath=/a\nDeletionDate=2025-12-20T10:00:00\n"},
                      InfoRow{{"NoDate"}, "[Trash Info]\nPath=/a\n"},
                      InfoRow{{"DateWithJunk"}, "[Trash Info]\nPath=/a\nDeletionDate=2025-12-20T10:00:00Z\n"},
                      InfoRow{{"CutPercent"}, "[Trash Info]\nPath=/a%2\nDeletionDate=2025-12-20T10:00:00\n"},
                      InfoRow{{"EmptyPath"}, "[Trash Info]\nPath=\nDeletionDate=2025-12-20T10:00:00\n"}),
    quilltest::RowName());

TEST_F(TrashTest, ANameTakenInTheTrashGetsANumberedOne) {
  WriteFile(work + "/a/log.txt", "first");
  WriteFile(work + "/b/log.txt", "second");
  WriteFile(work + "/c/log.txt", "third");
  WriteFile(work + "/d/log.txt", "fourth");
  ASSERT_EQ(Move(work + "/a", "log.txt").trashedName, "log.txt");
  // The number goes before the extension and starts at 2, so the name still ends in .txt.
  EXPECT_EQ(Move(work + "/b", "log.txt").trashedName, "log.2.txt");
  // A file left in files/ without its info, and an info left without its
  // file: neither is overwritten, and the next free number is taken.
  WriteFile(home + "/files/log.3.txt", "orphan");
  WriteFile(home + "/info/log.4.txt.trashinfo", "stale");
  // log.txt and log.2.txt are taken by the moves above, 3 by a file alone and 4 by an info alone,
  // so 5 is the first number free in both folders.
  const TrashOutcome third = Move(work + "/c", "log.txt");
  EXPECT_EQ(third.trashedName, "log.5.txt");
  EXPECT_EQ(ReadFile(home + "/files/log.3.txt"), "orphan");
  EXPECT_EQ(ReadFile(home + "/info/log.4.txt.trashinfo"), "stale");
  EXPECT_FALSE(Exists(home + "/info/log.3.txt.trashinfo")) << "the reserved info of a refused name stays behind";
  EXPECT_EQ(ReadFile(home + "/files/log.5.txt"), "third");
  // The info keeps the original name; the number exists only inside the trash.
  EXPECT_EQ(InfoValue(ReadFile(home + "/info/log.5.txt.trashinfo"), "Path"), work + "/c/log.txt");

  // A name too long for its .trashinfo is shortened, never cut inside a character.
  const std::string longName = std::string(240, 'x') + "日本語.tmp";
  WriteFile(work + "/d/" + longName, "long");
  const TrashOutcome shortened = Move(work + "/d", longName);
  ASSERT_TRUE(shortened.moved) << shortened.message;
  EXPECT_LE(shortened.trashedName.size() + 10, 255u);
  EXPECT_EQ(ReadFile(home + "/files/" + shortened.trashedName), "long");
  // Only the name in the trash is shortened. Path must still give the whole name, or a restore
  // would bring the file back under another one.
  EXPECT_EQ(PercentDecoded(InfoValue(ReadFile(home + "/info/" + shortened.trashedName + ".trashinfo"), "Path")),
            work + "/d/" + longName);
}

struct BadTrashRow : quilltest::NamedRow {
  // Called when the data home exists but the trash in it does not, so a row can put a link or a
  // file in its place. elsewhere already has files/ and info/ and would work as a trash if a link
  // to it were followed.
  std::function<bool(const std::string& home, const std::string& elsewhere)> spoil;  // false: skip
  // Part of the message, beginning at /data because the temporary folder before it differs from
  // run to run.
  const char* because;
};

class UnusableTrash : public TrashTest, public ::testing::WithParamInterface<BadTrashRow> {};

TEST_P(UnusableTrash, KeepsTheFileAndSaysWhy) {
  const std::string elsewhere = temp / "elsewhere";
  testing::MakeDirs(elsewhere + "/files");
  testing::MakeDirs(elsewhere + "/info");
  testing::MakeDirs(data);
  if (!GetParam().spoil(home, elsewhere)) GTEST_SKIP() << "chattr +i is not supported here";
  WriteFile(work + "/keep.tmp", "kept");
  const TrashOutcome out = Move(work, "keep.tmp");
  // Comes before the checks and for every row, because an immutable folder could not be deleted
  // with the rest of the temporary folder.
  SetImmutable(home + "/info", false);
  EXPECT_FALSE(out.moved);
  EXPECT_EQ(ReadFile(work + "/keep.tmp"), "kept");
  EXPECT_NE(out.message.find(GetParam().because), std::string::npos) << out.message;
  // rfind from position 0 can match only at the very start, so this checks how the message begins.
  EXPECT_EQ(out.message.rfind("ごみ箱に移動できませんでした（", 0), 0u) << out.message;
  // Shows that no link was followed, not even to reserve a name and clean it up later.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere + "/files"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere + "/info"));
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, UnusableTrash,
    ::testing::Values(
        BadTrashRow{{"TrashIsALink"},
                    [](const std::string& h, const std::string& e) { return symlink(e.c_str(), h.c_str()) == 0; },
                    "/data/Trash がシンボリックリンクです"},
        BadTrashRow{{"TrashIsAFile"},
                    [](const std::string& h, const std::string&) { WriteFile(h, "x"); return true; },
                    "/data/Trash がフォルダではありません"},
        BadTrashRow{{"FilesIsALink"},
                    [](const std::string& h, const std::string& e) {
                      testing::MakeDirs(h);
                      return symlink((e + "/files").c_str(), (h + "/files").c_str()) == 0;
                    },
                    "/data/Trash/files がシンボリックリンクです"},
        BadTrashRow{{"InfoIsALink"},
                    [](const std::string& h, const std::string& e) {
                      // files/ is a real folder here, so the link at info/ is the only thing left
                      // to refuse.
                      testing::MakeDirs(h + "/files");
                      return symlink((e + "/info").c_str(), (h + "/info").c_str()) == 0;
                    },
                    "/data/Trash/info がシンボリックリンクです"},
        BadTrashRow{{"InfoNotWritable"},
                    [](const std::string& h, const std::string&) {
                      testing::MakeDirs(h + "/files");
                      testing::MakeDirs(h + "/info");
                      // The immutable flag stops root as well, whereas root would write through
                      // missing mode bits.
                      return SetImmutable(h + "/info", true);
                    },
                    "/data/Trash/info に書き込めません"}),
    quilltest::RowName());

// A home trash is used only when the data home and every trash folder are
// the running user's own and nobody else may write to them: the environment
// names the data home, and a root run may inherit another user's.
struct UntrustedRow : quilltest::NamedRow {
  // Such a row is skipped, with the reason, when the fixture finds no other user to give files to.
  bool needsOtherUser;
  // Spoils the trash below data for the user; other is the other user.
  std::function<void(const std::string& data, const std::string& home, const testing::OtherUser& other)> spoil;
  const char* because;
};

class UntrustedTrash : public TrashTest, public ::testing::WithParamInterface<UntrustedRow> {};

TEST_P(UntrustedTrash, IsNotUsedAndTheFileStays) {
  std::string why;
  const std::optional<testing::OtherUser> other = testing::FixtureUser(&why);
  if (GetParam().needsOtherUser && !other) GTEST_SKIP() << why;
  testing::MakeDirs(home + "/files");
  testing::MakeDirs(home + "/info");
  // Starts each row from a trash that is private throughout, whatever the umask, so the one change
  // made by spoil is what gets it refused.
  for (const std::string& folder : {home, home + "/files", home + "/info"}) chmod(folder.c_str(), 0700);
  // Rows that need no other user ignore this argument, so an empty one will do for them.
  GetParam().spoil(data, home, other.value_or(testing::OtherUser{}));
  WriteFile(work + "/keep.tmp", "kept");
  const TrashOutcome out = Move(work, "keep.tmp");
  EXPECT_FALSE(out.moved);
  EXPECT_EQ(ReadFile(work + "/keep.tmp"), "kept");
  EXPECT_NE(out.message.find(GetParam().because), std::string::npos) << out.message;
  EXPECT_TRUE(std::filesystem::is_empty(home + "/files"));
  EXPECT_TRUE(std::filesystem::is_empty(home + "/info"));
}

// Uses lchown, so a link would change hands itself and not its target. ASSERT_EQ returns from this
// function alone; the calling test is marked as failed but runs on.
void Chown(const std::string& path, const testing::OtherUser& user) {
  ASSERT_EQ(lchown(path.c_str(), user.uid, user.gid), 0) << path;
}

// The expected texts name the exact folder at fault, from the data home down to info/, so a
// refusal for the wrong folder fails too.
INSTANTIATE_TEST_SUITE_P(
    Owners, UntrustedTrash,
    ::testing::Values(
        UntrustedRow{{"ADataHomeOfAnotherUser"}, true,
                     [](const std::string& d, const std::string&, const testing::OtherUser& u) { Chown(d, u); },
                     "/data は別のユーザーのものです"},
        UntrustedRow{{"ADataHomeOthersMayWrite"}, false,
                     [](const std::string& d, const std::string&, const testing::OtherUser&) { chmod(d.c_str(), 0777); },
                     "/data は他のユーザーも書き込めます"},
        // The sticky bit keeps others off our entries, not off what we move in.
        UntrustedRow{{"AStickyDataHome"}, false,
                     [](const std::string& d, const std::string&, const testing::OtherUser&) { chmod(d.c_str(), 01777); },
                     "/data は他のユーザーも書き込めます"},
        UntrustedRow{{"ATrashOfAnotherUser"}, true,
                     [](const std::string&, const std::string& h, const testing::OtherUser& u) { Chown(h, u); },
                     "/data/Trash は別のユーザーのものです"},
        UntrustedRow{{"ATrashItsGroupMayWrite"}, false,
                     [](const std::string&, const std::string& h, const testing::OtherUser&) { chmod(h.c_str(), 0770); },
                     "/data/Trash は他のユーザーも書き込めます"},
        UntrustedRow{{"FilesOfAnotherUser"}, true,
                     [](const std::string&, const std::string& h, const testing::OtherUser& u) { Chown(h + "/files", u); },
                     "/data/Trash/files は別のユーザーのものです"},
        UntrustedRow{{"InfoOthersMayWrite"}, false,
                     [](const std::string&, const std::string& h, const testing::OtherUser&) {
                       // 0733 lets others write but not read: the write bit alone must be enough
                       // for the refusal.
                       chmod((h + "/info").c_str(), 0733);
                     },
                     "/data/Trash/info は他のユーザーも書き込めます"}),
    quilltest::RowName());

TEST_F(TrashTest, RefusesWhatLiesInTheTrashItself) {
  WriteFile(work + "/a.tmp", "a");
  ASSERT_TRUE(Move(work, "a.tmp").moved);
  // The source folder is now the trash's own files/. Moving from there would give the entry a
  // second info whose Path points into the trash.
  const TrashOutcome again = Move(home + "/files", "a.tmp");
  EXPECT_FALSE(again.moved);
  EXPECT_NE(again.message.find("ごみ箱の中"), std::string::npos) << again.message;
  EXPECT_TRUE(Exists(home + "/files/a.tmp"));
}

// Whichever call fails, the file is either where it was with nothing of it in
// the trash, or in the trash with its whole .trashinfo: never lost, never half.
TEST_F(TrashTest, AFailingCallLeavesTheFileWhereItWasOrWhollyTrashed) {
  const std::string file = work + "/f.tmp";
  const auto setup = [&] {
    // Removes the whole data home, so each run has to make the trash again and passes through the
    // same calls. The file is written anew, because the run before may have moved it.
    std::filesystem::remove_all(data);
    WriteFile(file, "payload");
  };
  const auto operation = [&] {
    // A new object for each run, so nothing kept from an earlier one can spare it a call.
    Trash fresh(data, getuid());
    // Opened through fs(), not plain open, so this call has its turn at failing as well and
    // MoveToTrash then gets a descriptor that is not valid.
    Fd dir(fs().Open(work.c_str(), O_PATH | O_DIRECTORY));
    fresh.MoveToTrash(dir.get(), work, "f.tmp");
  };
  testing::FailEachCallInTurn(setup, operation, [&](const testing::FailedCallRun& run) {
    // Names the failing call in each message, since the same checks run once for every call.
    SCOPED_TRACE(std::string("failing call ") + std::to_string(run.n) + " " + FsCallName(run.call));
    EXPECT_FALSE(run.raised);
    const bool infoThere = Exists(home + "/info/f.tmp.trashinfo");
    // The place of the file decides which of the two allowed ends applies. While it is still in
    // the work folder, an info would announce a file that the trash does not hold.
    if (Exists(file)) {
      EXPECT_EQ(ReadFile(file), "payload");
      EXPECT_FALSE(infoThere) << "an info without its file";
    } else {
      EXPECT_EQ(ReadFile(home + "/files/f.tmp"), "payload");
      // Stops here without an info, since the check of its Path would only repeat the failure.
      ASSERT_TRUE(infoThere);
      EXPECT_EQ(InfoValue(ReadFile(home + "/info/f.tmp.trashinfo"), "Path"), file);
    }
  });
}

// A second file system: a tmpfs mounted in a mount namespace of this test
// process alone, so nothing outlives the test.
class TopdirTrash : public TrashTest {
 protected:
  void SetUp() override {
    TrashTest::SetUp();
    testing::MakeDirs(mnt);
    // Without the right to do this, as for an ordinary user, the tests are skipped. The new
    // namespace stays with the process after the test.
    if (unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "cannot make a mount namespace: " << std::strerror(errno);
    // Mounts are often shared with the parent namespace, and then the tmpfs would show up outside.
    // Making the whole tree private first prevents that, so it must come before the mount.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "cannot make the mounts private: " << std::strerror(errno);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=4m,mode=0777") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // TearDown runs even after a skip, so this tells it whether there is a mount to take down.
    mounted_ = true;
  }
  void TearDown() override {
    // Detaches the mount even if something in it is still open. It has to go before the temporary
    // folder that holds the mount point is removed.
    if (mounted_) umount2(mnt.c_str(), MNT_DETACH);
    TrashTest::TearDown();
  }
  std::string mnt = temp / "mnt";
  std::string uid = std::to_string(getuid());
  bool mounted_ = false;
};

TEST_F(TopdirTrash, UsesThePrivateTrashAtTheTopOfTheFileSystem) {
  // Two folders below the mount point, so the top of the file system has to be found and is not
  // simply the file's own folder.
  WriteFile(mnt + "/deep/er/file.tmp", "on tmpfs");
  const TrashOutcome out = Move(mnt + "/deep/er", "file.tmp");
  ASSERT_TRUE(out.moved) << out.message;
  const std::string topTrash = mnt + "/.Trash-" + uid;
  EXPECT_EQ(out.trashFolder, topTrash);
  EXPECT_EQ(ReadFile(topTrash + "/files/file.tmp"), "on tmpfs");
  EXPECT_EQ(InfoValue(ReadFile(topTrash + "/info/file.tmp.trashinfo"), "Path"), mnt + "/deep/er/file.tmp");
  EXPECT_EQ(ModeOf(topTrash), 0700u);
  // A rename cannot cross file systems, so the home trash must not even be created for this file.
  EXPECT_FALSE(Exists(home)) << "the home trash is on another file system";
}

TEST_F(TopdirTrash, UsesASharedStickyTrashAndNeverOneThatIsALink) {
  // A shared .Trash without the sticky bit is not used: the private one is.
  testing::MakeDirs(mnt + "/.Trash");
  chmod((mnt + "/.Trash").c_str(), 0777);
  WriteFile(mnt + "/a.tmp", "a");
  EXPECT_EQ(Move(mnt, "a.tmp").trashFolder, mnt + "/.Trash-" + uid);

  // With the sticky bit it is, through the user's own folder in it.
  chmod((mnt + "/.Trash").c_str(), 01777);
  // A new Trash for each stage, so the choice is made from the folders as they are now and not
  // from what an earlier object found.
  Trash fresh(data, getuid());
  WriteFile(mnt + "/b.tmp", "b");
  Fd dir(open(mnt.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const TrashOutcome shared = fresh.MoveToTrash(dir.get(), mnt, "b.tmp");
  // In the shared trash each user has a folder named by user id, here .Trash/<uid> in place of
  // .Trash-<uid>.
  EXPECT_EQ(shared.trashFolder, mnt + "/.Trash/" + uid);
  EXPECT_EQ(ReadFile(mnt + "/.Trash/" + uid + "/files/b.tmp"), "b");

  // A private trash that is a link leads nowhere: the file stays.
  std::filesystem::remove_all(mnt + "/.Trash");
  std::filesystem::remove_all(mnt + "/.Trash-" + uid);
  // The bait has both folders of a trash, so a link that was followed would lead to a working one
  // and the file would be gone.
  testing::MakeDirs(mnt + "/bait/files");
  testing::MakeDirs(mnt + "/bait/info");
  ASSERT_EQ(symlink((mnt + "/bait").c_str(), (mnt + "/.Trash-" + uid).c_str()), 0);
  Trash third(data, getuid());
  WriteFile(mnt + "/c.tmp", "c");
  const TrashOutcome refused = third.MoveToTrash(dir.get(), mnt, "c.tmp");
  EXPECT_FALSE(refused.moved);
  EXPECT_NE(refused.message.find(".Trash-" + uid + " がシンボリックリンクです"), std::string::npos) << refused.message;
  EXPECT_TRUE(Exists(mnt + "/c.tmp"));
  EXPECT_TRUE(std::filesystem::is_empty(mnt + "/bait/files"));
}

TEST_F(TopdirTrash, AReadOnlyFileSystemHasNoTrashAndKeepsItsFiles) {
  WriteFile(mnt + "/a.tmp", "a");
  // The file has to be written before this remount. A read-only mount stops root too, so the
  // result does not depend on who runs the test.
  ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  const TrashOutcome out = Move(mnt, "a.tmp");
  EXPECT_FALSE(out.moved);
  // The reason names the private trash at the top of the mount: the move fails there, and the file
  // is not copied to the home trash instead.
  EXPECT_NE(out.message.find(".Trash-" + uid + " に書き込めません"), std::string::npos) << out.message;
  EXPECT_TRUE(Exists(mnt + "/a.tmp"));
}

}  // namespace
}  // namespace quill
