// The files of the program directory, each with something else in its place:
// nothing is followed, created through a link or blocked on, and the user
// learns which file is in the way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>

#include "engine/code_file.h"
#include "engine/first_seen.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "platform/program_file.h"
#include "run/run_driver.h"
#include "run_test_support.h"
#include "settings/migration.h"
#include "settings/settings_store.h"
#include "support/scripted_interaction.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

enum class InPlace { Missing, Regular, Link, DanglingLink, Fifo, Folder };

struct KindRow : quilltest::NamedRow {
  InPlace kind;
};
const KindRow kKinds[] = {
    {{"Missing"}, InPlace::Missing}, {{"Regular"}, InPlace::Regular}, {{"Link"}, InPlace::Link},
    {{"DanglingLink"}, InPlace::DanglingLink}, {{"Fifo"}, InPlace::Fifo}, {{"Folder"}, InPlace::Folder},
};

class ProgramFilesFixture;

struct FileRow : quilltest::NamedRow {
  const char* file;  // in the program directory; the log's name is filled in by the fixture
  std::string regularBytes;  // what a regular file there holds
  // Runs the caller; returns the message it gave (a shown text, the run's
  // closing message, a raised error), empty when all went well.
  std::function<std::string(ProgramFilesFixture&)> run;
  bool removesLeftovers = false;  // the caller first deletes any entry but a folder there
  bool deletesTheFile = false;    // the caller's purpose is to delete the regular file
};

class ProgramFilesFixture : public ::testing::Test {
 public:
  ProgramFilesFixture() : store(settingsDir / "settings.sqlite3") {
    clock.Set(TimeFromOleDate(OleDateFromLocal({2026, 12, 20, 12, 0, 0})));
    SetClock(&clock);
    store.WriteSetting("Quillsweep", "System", kVersionKey, "210");
    WriteFile(victim, "victim's own bytes");
  }
  ~ProgramFilesFixture() override { SetClock(nullptr); }

  std::string LogPath() const { return programDir / "2026／12／20.QS"; }

  ManualClock clock{0};
  TempDir programDir, settingsDir, outside;
  std::string victim = outside / "victim";
  std::string notCreated = outside / "created-through-a-link";
  SettingsStore store;
  ScriptedInteraction ui;
  AppContext ctx{programDir.path(), store, ui};
  RecordingWindow window;
};

std::string Raised(const std::function<void()>& work) {
  try {
    work();
    return "";
  } catch (const QuillError& e) {
    return e.what();
  }
}

// The message of the run's closing record when it ended in error.
std::string RunMessage(ProgramFilesFixture& f) {
  RunFolders(f.ctx, f.window);
  const auto entries = ParseLog(ReadFile(f.LogPath()));
  return entries.back().run.status == kStatusError ? entries.back().run.message : "";
}

std::string AllShown(const ScriptedInteraction& ui) {
  std::string out;
  for (const auto& text : ui.texts()) out += text;
  return out;
}

const FileRow kFiles[] = {
    {{"CodeLstRead"}, "Code.lst", "", RunMessage},
    {{"CodeLstAppend"}, "Code.lst", "",
     [](ProgramFilesFixture& f) { return Raised([&] { AppendFolderCode(f.programDir.path(), Program("/x", {})); }); }},
    {{"CodeTmpRewrite"}, "Code.tmp", "leftover",
     [](ProgramFilesFixture& f) { return Raised([&] { SaveFolderCode(f.programDir.path(), Program("/x", {})); }); },
     /*removesLeftovers=*/true},
    {{"SaveDateLst"}, "SaveDate.lst", "",
     [](ProgramFilesFixture& f) {
       WriteFile(f.outside / "seen.tmp", "x");
       return Raised([&] { FirstSeenStore(f.programDir.path()).FirstSeenDate(f.outside / "seen.tmp"); });
     }},
    {{"DailyLog"}, nullptr, "",
     [](ProgramFilesFixture& f) {
       try {
         RunFolders(f.ctx, f.window);
       } catch (const EndProgram&) {
       }
       return AllShown(f.ui);
     }},
    {{"DelListTxt"}, "DelList.txt", "old log",
     [](ProgramFilesFixture& f) {
       f.store.WriteSetting("Quillsweep", "System", kVersionKey, "0");
       f.store.WriteSetting("Ombrevane", "System", "Version", "152");
       f.ui.AnswerYes().AnswerYes();  // the confirmation, then the old log's question if asked
       MigratePredecessor(f.ctx);
       std::string notRegular;
       for (const auto& text : f.ui.texts())
         if (text.find("通常のファイルではない") != std::string::npos) notRegular += text;
       return notRegular;
     },
     false, /*deletesTheFile=*/true},
};

class ProgramFiles : public ProgramFilesFixture,
                     public ::testing::WithParamInterface<std::tuple<FileRow, KindRow>> {};

// Runs work in a thread; a caller stuck on the FIFO is freed by opening its
// other end, so the test fails instead of hanging.
std::string WithoutBlocking(const std::string& fifo, const std::function<std::string()>& work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    const int unblock = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ADD_FAILURE() << "blocked on the FIFO";
    std::string result = done.get();
    ::close(unblock);
    return result;
  }
  return done.get();
}

TEST_P(ProgramFiles, OnlyARegularFileIsUsed) {
  const auto& [file, kind] = GetParam();
  const std::string path = file.file ? programDir / file.file : LogPath();
  switch (kind.kind) {
    case InPlace::Missing: break;
    case InPlace::Regular: WriteFile(path, file.regularBytes); break;
    case InPlace::Link: ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0); break;
    case InPlace::DanglingLink: ASSERT_EQ(::symlink(notCreated.c_str(), path.c_str()), 0); break;
    case InPlace::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case InPlace::Folder: MakeDirs(path); break;
  }
  struct stat before {};
  ::lstat(path.c_str(), &before);

  const std::string message = WithoutBlocking(path, [&, run = file.run] { return run(*this); });

  EXPECT_EQ(ReadFile(victim), "victim's own bytes");
  EXPECT_FALSE(Exists(notCreated));
  struct stat after {};
  const bool exists = ::lstat(path.c_str(), &after) == 0;
  const bool usable = kind.kind == InPlace::Missing || kind.kind == InPlace::Regular ||
                      (file.removesLeftovers && kind.kind != InPlace::Folder);
  if (usable) {
    EXPECT_EQ(message, "");
    if (file.removesLeftovers || file.deletesTheFile) EXPECT_FALSE(exists);
    else EXPECT_TRUE(exists && S_ISREG(after.st_mode));
  } else {
    EXPECT_EQ(message, NotRegularFileText(path));
    // Left in its place as it was: neither replaced nor written through.
    ASSERT_TRUE(exists);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

INSTANTIATE_TEST_SUITE_P(EachFileAndEntry, ProgramFiles,
                         ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace quill::testing
