// What Quillrun makes and takes beside the user's folders, run as a user or
// a timer would: its files are the user's alone, a lock of another program is
// waited for and said, a lock of another user is refused, and a reader of the
// settings store leaves the settings folder as it found it.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "engine/log_records.h"
#include "platform/file_lock.h"
#include "platform/message.h"
#include "platform/clock.h"
#include "support/program_run.h"
#include "settings/settings_store.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

class QuillrunOwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsExecutable(BinDir() + "/Quillrun")) GTEST_SKIP() << "Quillrun is not built in " << BinDir();
    MakeDirs(programDir);
    MakeDirs(scratch);
    CopyExecutable(BinDir() + "/Quillrun", programDir + "/Quillrun");
    SeedStore(config);
    WriteFile(work + "/a.tmp", "aa");
    FolderCode code;
    code.path = work;
    code.opcodes = {0, kGetFile, kSelectDateI, kDelete};
    code.arguments = {"", "1, \"*.tmp\"", "1, 0, 5", "1"};
    AppendFolderCode(programDir, code);
  }

  Ran Quillrun(std::vector<std::string> args) {
    args.insert(args.begin(), programDir + "/Quillrun");
    return RunProgram(args, {{"XDG_CONFIG_HOME", config}, {"QUILLSWEEP_LANG", "en"}, {"LC_ALL", "C.UTF-8"}}, scratch,
                      60);
  }
  std::string TodaysLog() const { return programDir + "/" + LogFileName(NowOleDate()); }
  std::string SettingsFolder() const { return config + "/quillsweep"; }

  TempDir temp;
  std::string programDir = temp / "program", config = temp / "config", work = temp / "work",
              scratch = temp / "scratch";
};

// The settings folder after the reader is the settings folder before it.
TEST_F(QuillrunOwnFiles, ReadersOfTheStoreLeaveNoSideFiles) {
  // The run leaves the store in WAL mode, as every use of the programs does.
  ASSERT_EQ(Quillrun({"--no-window"}).status, 0);
  const std::vector<std::string> store{"settings.sqlite3", "settings.sqlite3.lock"};
  EXPECT_EQ(FilesBelow(SettingsFolder()), store) << "the look at the notification's switch after the run";
  WriteFile(work + "/a.tmp", "aa");
  const Ran dry = Quillrun({"--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("would delete " + work + "/a.tmp"), std::string::npos) << dry.out;
  EXPECT_EQ(FilesBelow(SettingsFolder()), store) << "the dry run";
}

// Another program, a process of its own, holds the day's log for a while.
TEST_F(QuillrunOwnFiles, AnotherProgramsLockIsWaitedForAndSaidOnce) {
  WriteFile(TodaysLog(), "");
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open(TodaysLog().c_str(), O_RDONLY);
    flock(fd, LOCK_EX);
    sleep(2);
    _exit(0);
  }
  const int probe = open(TodaysLog().c_str(), O_RDONLY | O_CLOEXEC);
  for (int i = 0; i < 200 && flock(probe, LOCK_EX | LOCK_NB) == 0; ++i) {
    flock(probe, LOCK_UN);
    std::this_thread::sleep_for(10ms);
  }
  close(probe);
  const auto started = std::chrono::steady_clock::now();
  const Ran ran = Quillrun({"--no-window"});
  const auto took = std::chrono::steady_clock::now() - started;
  waitpid(holder, nullptr, 0);

  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "Quillrun: " + Message(MessageId::LockWaiting, TodaysLog(), 30).In(Language::English) + "\n");
  EXPECT_GT(took, 1s) << "it did not wait";
  EXPECT_FALSE(Exists(work + "/a.tmp"));
}

// A user of the machine made for the test, and removed after it.
class ThrowAwayUser {
 public:
  ThrowAwayUser() {
    if (geteuid() != 0) {
      why_ = "making a user needs root";
      return;
    }
    name_ = "qslock" + std::to_string(getpid());
    const std::string add = "useradd --no-create-home --shell /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
    if (std::system(add.c_str()) != 0) {
      why_ = "useradd is not allowed here";
      name_.clear();
      return;
    }
    const passwd* pw = getpwnam(name_.c_str());
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
  }
  ~ThrowAwayUser() {
    if (!name_.empty()) std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
  }
  const std::string& why() const { return why_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // The errno of opening path for reading as this user (0: it opened).
  int OpenAs(const std::string& path) const {
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) _exit(255);
      const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
      _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  }

 private:
  std::string name_, why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(QuillrunOwnFiles, OtherUsersCannotOpenWhatTheRunMakesWhateverTheUmask) {
  const ThrowAwayUser other;
  if (!other.why().empty()) GTEST_SKIP() << other.why();
  // Every folder on the way open to all: only the files' own modes keep the user out.
  for (const std::string& folder : {temp.path(), programDir, config, SettingsFolder()}) chmod(folder.c_str(), 0755);
  const mode_t previous = umask(0);
  const Ran ran = Quillrun({"--no-window"});
  umask(previous);
  ASSERT_EQ(ran.status, 0) << ran.err;
  for (const std::string& file :
       {TodaysLog(), programDir + "/SaveDate.lst", programDir + "/Code.lst", SettingsFolder() + "/settings.sqlite3.lock"}) {
    ASSERT_TRUE(Exists(file)) << file;
    EXPECT_EQ(other.OpenAs(file), EACCES) << file << " can be opened, and so locked, by another user";
  }
}

TEST_F(QuillrunOwnFiles, ALockFileOfAnotherUserIsRefusedAndNothingRuns) {
  const ThrowAwayUser other;
  if (!other.why().empty()) GTEST_SKIP() << other.why();
  WriteFile(TodaysLog(), "");
  ASSERT_EQ(chown(TodaysLog().c_str(), other.uid(), other.gid()), 0);
  const auto started = std::chrono::steady_clock::now();
  const Ran ran = Quillrun({"--no-window"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "it waited";
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "Quillrun: " + Message(MessageId::LockOfOtherUser, TodaysLog()).In(Language::English) + "\n");
  EXPECT_TRUE(Exists(work + "/a.tmp"));
  EXPECT_EQ(ReadFile(TodaysLog()), "");
}

}  // namespace
}  // namespace quill::testing
