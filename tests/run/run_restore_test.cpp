// Undoing a run: what a run moved to the trash comes back from its .trashinfo,
// never over anything and never through a link; what cannot come back stays
// in the trash with its reason; the restore is logged and counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/log_reader.h"
#include "engine/log_summary.h"
#include "platform/clock.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/safe_tree.h"
#include "platform/trash.h"
#include "run/run_log.h"
#include "support/named_row.h"
#include "support/temp_dir.h"
#include "support/trashed_file.h"
#include "run/log_view.h"
#include "run/run_restore.h"

namespace quill::testing {
namespace {

using ::testing::HasSubstr;

class RunRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    MakeDirs(programDir);
    MakeDirs(data);
  }
  void TearDown() override { SetClock(nullptr); }

  // A run at the clock's time that moves each file to the trash, logged as the folder stage logs it.
  void TrashRun(const std::string& folder, const std::vector<std::string>& names) {
    RunLog log = RunLog::Open(programDir, NowOleDate());
    log.WriteStart();
    RunRecord run;
    run.startTime = NowOleDate();
    clock_.AdvanceSeconds(2);
    for (const std::string& name : names) {
      const FileRecord file = TrashForLog(data, folder, name);
      ASSERT_EQ(file.status, kStatusDone) << file.message;
      log.Write(file);
    }
    FolderRecord done;
    done.folder = folder;
    done.status = kStatusDone;
    done.message = StoredText(MessageId::FolderDone);
    log.Write(done);
    run.status = kStatusDone;
    run.message = StoredText(MessageId::RunDone);
    log.Write(run);
    log.Close();
    clock_.AdvanceSeconds(60);
  }

  RestoreReport Restore(RestoreChoice choice = {}) {
    Trash trash(data, getuid());
    trash.LookOnly();
    return RestoreFromLog(programDir, NowOleDate(), choice, trash);
  }
  std::string LogPath() const { return JoinPath(programDir, LogFileName(NowOleDate())); }
  LogTally Tally() const { return SummarizeLogs(programDir, std::nullopt, NowOleDate()).total; }

  ManualClock clock_{1766300000};  // 2025-12-21, about 07:00 UTC
  TempDir temp;
  std::string programDir = temp / "program", data = temp / "data", trash = temp / "data/Trash";
  std::string one = temp / "work/one", two = temp / "work/two";
};

TEST_F(RunRestore, PutsBackWhatTheRunTrashedInTwoFoldersAsItWas) {
  WriteFile(one + "/a.tmp", "alpha");
  WriteFile(one + "/sub/b.tmp", std::string(3000, 'b'));
  WriteFile(two + "/c.tmp", "");
  ASSERT_EQ(chmod((one + "/a.tmp").c_str(), 0640), 0);
  ASSERT_EQ(chmod((two + "/c.tmp").c_str(), 0600), 0);
  SetModified(one + "/a.tmp", 1700000000);
  SetModified(one + "/sub/b.tmp", 1600000000);
  TrashRun(one, {"a.tmp", "sub/b.tmp"});
  TrashRun(two, {"c.tmp"});
  ASSERT_FALSE(Exists(one + "/a.tmp"));

  const RestoreReport report = Restore();

  ASSERT_EQ(report.items.size(), 3u);
  EXPECT_TRUE(report.AllRestored());
  EXPECT_EQ(report.RestoredBytes(), 3005);
  EXPECT_EQ(ReadFile(one + "/a.tmp"), "alpha");
  EXPECT_EQ(ReadFile(one + "/sub/b.tmp"), std::string(3000, 'b'));
  EXPECT_EQ(ReadFile(two + "/c.tmp"), "");
  struct stat st {};
  ASSERT_EQ(stat((one + "/a.tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtime, 1700000000);
  ASSERT_EQ(stat((two + "/c.tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((one + "/sub/b.tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1600000000);
  // Nothing of theirs is left in the trash.
  EXPECT_FALSE(Exists(trash + "/files/a.tmp"));
  EXPECT_FALSE(Exists(trash + "/info/a.tmp.trashinfo"));
  EXPECT_FALSE(Exists(trash + "/info/c.tmp.trashinfo"));

  // Logged as a restore of its own: the trashed figure drops, the runs stay two.
  const LogTally tally = Tally();
  EXPECT_EQ(tally.runs, 2);
  EXPECT_EQ(tally.filesTrashed, 0);
  EXPECT_EQ(tally.bytesTrashed, 0);
  EXPECT_EQ(tally.filesRestored, 3);
  EXPECT_EQ(tally.bytesRestored, 3005);
  EXPECT_EQ(tally.errors, 0);
  const std::string text = logview::FormatText(LogPath(), ReadLogFile(LogPath()));
  EXPECT_THAT(text, HasSubstr("Run 3, a restore at "));
  EXPECT_THAT(text, HasSubstr("  put back from the trash 3 (3005 bytes), left there 0\n"));
  EXPECT_THAT(text, HasSubstr("    file       restored    " + one + "/a.tmp  5 bytes  "));

  // A second restore finds nothing of the run's left, and says so for each file.
  const RestoreReport again = Restore();
  ASSERT_EQ(again.items.size(), 3u);
  EXPECT_EQ(again.Restored(), 0u);
  for (const RestoreItem& item : again.items) EXPECT_EQ(item.reason.id(), MessageId::RestoreNotInTrash) << item.Path();
  EXPECT_EQ(ReadFile(one + "/a.tmp"), "alpha");
  EXPECT_EQ(Tally().filesRestored, 3);
  EXPECT_EQ(Tally().errors, 0) << "a file left in the trash is no error of a run";
}

TEST_F(RunRestore, ADryRunTellsWhatWouldComeBackAndTouchesNothing) {
  WriteFile(one + "/a.tmp", "a");
  WriteFile(one + "/b.tmp", "b");
  TrashRun(one, {"a.tmp", "b.tmp"});
  WriteFile(one + "/b.tmp", "new b");
  const std::string logBefore = ReadFile(LogPath());

  RestoreChoice dry;
  dry.dryRun = true;
  const RestoreReport report = Restore(dry);

  ASSERT_EQ(report.items.size(), 2u);
  EXPECT_TRUE(report.items[0].restored);
  EXPECT_EQ(report.items[1].reason.id(), MessageId::RestorePlaceTaken);
  EXPECT_FALSE(Exists(one + "/a.tmp"));
  EXPECT_EQ(ReadFile(trash + "/files/a.tmp"), "a");
  EXPECT_EQ(ReadFile(LogPath()), logBefore);
  // What it said is what the restore then does.
  const RestoreReport done = Restore();
  EXPECT_TRUE(done.items[0].restored);
  EXPECT_EQ(done.items[1].reason.id(), MessageId::RestorePlaceTaken);
}

// A restore only looks for the trash: one that is gone is not made again, not even empty.
TEST_F(RunRestore, AMissingTrashIsNeverMade) {
  WriteFile(one + "/a.tmp", "a");
  TrashRun(one, {"a.tmp"});
  std::filesystem::remove_all(trash);
  for (const bool dry : {true, false}) {
    RestoreChoice choice;
    choice.dryRun = dry;
    const RestoreReport report = Restore(choice);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].reason.id(), MessageId::RestoreTrashRefused);
    EXPECT_FALSE(Exists(trash));
  }
}

TEST_F(RunRestore, EachRunGetsBackItsOwnFileOfAName) {
  WriteFile(one + "/a.tmp", "first");
  TrashRun(one, {"a.tmp"});
  WriteFile(one + "/a.tmp", "second");
  TrashRun(one, {"a.tmp"});

  RestoreChoice first;
  first.run = 1;
  const RestoreReport report = Restore(first);

  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_TRUE(report.items[0].restored);
  EXPECT_EQ(ReadFile(one + "/a.tmp"), "first");
  EXPECT_EQ(ReadFile(trash + "/files/a.2.tmp"), "second");
  // Run 2's file now finds its place taken; run 3 is the restore itself.
  RestoreChoice second;
  second.run = 2;
  EXPECT_EQ(Restore(second).items.at(0).reason.id(), MessageId::RestorePlaceTaken);
  RestoreChoice restore;
  restore.run = 3;
  EXPECT_EQ(Restore(restore).refusal, RestoreRefusal::RunIsRestore);
  restore.run = 9;
  EXPECT_EQ(Restore(restore).refusal, RestoreRefusal::NoSuchRun);
}

TEST_F(RunRestore, OnlyTheFolderChosenComesBack) {
  WriteFile(one + "/a.tmp", "a");
  WriteFile(two + "/b.tmp", "b");
  TrashRun(one, {"a.tmp"});
  TrashRun(two, {"b.tmp"});
  RestoreChoice choice;
  choice.folder = two + "/";
  const RestoreReport report = Restore(choice);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_TRUE(report.AllRestored());
  EXPECT_TRUE(Exists(two + "/b.tmp"));
  EXPECT_FALSE(Exists(one + "/a.tmp"));
}

// Each case changes what the run left behind; the file stays in the trash, with its reason.
struct KeptRow : quilltest::NamedRow {
  std::function<void(RunRestore&)> change;
  MessageId reason;
  bool stillInTrash = true;
};

class KeptInTrash : public RunRestore, public ::testing::WithParamInterface<KeptRow> {
 public:
  void Change() { GetParam().change(*this); }
  std::string One() const { return one; }
  std::string TrashFolder() const { return trash; }
  std::string Temp(const std::string& name) const { return temp / name; }
  std::string Data() const { return data; }
};

TEST_P(KeptInTrash, AndSaysWhy) {
  WriteFile(one + "/sub/a.tmp", "run's own");
  SetModified(one + "/sub/a.tmp", 1700000000);
  TrashRun(one, {"sub/a.tmp"});
  Change();
  if (IsSkipped()) return;
  const std::string placeBefore = Exists(one + "/sub/a.tmp") ? ReadFile(one + "/sub/a.tmp") : "";

  const RestoreReport report = Restore();

  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_FALSE(report.items[0].restored);
  EXPECT_EQ(report.items[0].reason.id(), GetParam().reason) << report.items[0].reason.Japanese();
  if (GetParam().stillInTrash) {
    EXPECT_EQ(ReadFile(trash + "/files/a.tmp"), "run's own");
    EXPECT_TRUE(Exists(trash + "/info/a.tmp.trashinfo"));
  }
  if (!placeBefore.empty()) {
    EXPECT_EQ(ReadFile(one + "/sub/a.tmp"), placeBefore) << "nothing is overwritten";
  }
  EXPECT_FALSE(Exists(temp / "elsewhere/a.tmp")) << "no link is followed";
  // Logged as left in the trash, with the reason.
  const std::vector<LoggedRun> runs = GroupRuns(ReadLogFile(LogPath()).entries);
  ASSERT_EQ(runs.size(), 2u);
  const FileRecord& kept = std::get<FileRecord>(runs[1].folders.at(0).items.at(0).record);
  EXPECT_TRUE(LeftInTrash(kept)) << kept.message;
  EXPECT_THAT(kept.message, HasSubstr(report.items[0].reason.Japanese()));
}

const KeptRow kKeptRows[] = {
    {{"PlaceTaken"}, [](RunRestore& t) { WriteFile(static_cast<KeptInTrash&>(t).One() + "/sub/a.tmp", "newer"); },
     MessageId::RestorePlaceTaken},
    {{"LinkInTheOriginalPath"},
     [](RunRestore& t) {
       auto& k = static_cast<KeptInTrash&>(t);
       MakeDirs(k.Temp("elsewhere"));
       ASSERT_EQ(rmdir((k.One() + "/sub").c_str()), 0);
       ASSERT_EQ(symlink(k.Temp("elsewhere").c_str(), (k.One() + "/sub").c_str()), 0);
     },
     MessageId::RestoreParentLink},
    {{"ParentGone"}, [](RunRestore& t) { ASSERT_EQ(rmdir((static_cast<KeptInTrash&>(t).One() + "/sub").c_str()), 0); },
     MessageId::RestoreParentMissing},
    {{"ConfiguredFolderGone"},
     [](RunRestore& t) {
       auto& k = static_cast<KeptInTrash&>(t);
       ASSERT_EQ(rmdir((k.One() + "/sub").c_str()), 0);
       ASSERT_EQ(rmdir(k.One().c_str()), 0);
     },
     MessageId::RestoreParentMissing},
    // Another file of the name went to the trash within the run's time, alike in size and date.
    {{"NameTrashedTwice"},
     [](RunRestore& t) {
       auto& k = static_cast<KeptInTrash&>(t);
       WriteFile(k.One() + "/sub/a.tmp", "run's own");
       SetModified(k.One() + "/sub/a.tmp", 1700000000);
       ASSERT_EQ(TrashForLog(k.Data(), k.One(), "sub/a.tmp").status, kStatusDone);
     },
     MessageId::RestoreTrashedTwice},
    // The run's entry was emptied, and a different file of the name trashed later.
    {{"EntryChanged"},
     [](RunRestore& t) {
       auto& k = static_cast<KeptInTrash&>(t);
       ASSERT_EQ(unlink((k.TrashFolder() + "/files/a.tmp").c_str()), 0);
       ASSERT_EQ(unlink((k.TrashFolder() + "/info/a.tmp.trashinfo").c_str()), 0);
       WriteFile(k.One() + "/sub/a.tmp", "another file");
       ASSERT_EQ(TrashForLog(k.Data(), k.One(), "sub/a.tmp").status, kStatusDone);
     },
     MessageId::RestoreEntryChanged, false},
    {{"TrashEmptied"}, [](RunRestore& t) { ASSERT_EQ(unlink((static_cast<KeptInTrash&>(t).TrashFolder() + "/files/a.tmp").c_str()), 0); },
     MessageId::RestoreNotInTrash, false},
    // A data home of someone else's (a root restore with a user's HOME) is never used.
    {{"TrashOfAnotherUser"},
     [](RunRestore& t) {
       if (getuid() != 0) GTEST_SKIP() << "giving the trash to another user needs root";
       ASSERT_EQ(lchown(static_cast<KeptInTrash&>(t).Data().c_str(), 4242, 4242), 0);
     },
     MessageId::RestoreTrashRefused},
};
INSTANTIATE_TEST_SUITE_P(Cases, KeptInTrash, ::testing::ValuesIn(kKeptRows), quilltest::RowName());

}  // namespace
}  // namespace quill::testing
