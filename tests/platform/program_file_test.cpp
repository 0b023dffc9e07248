// Creating a missing file of the program directory while another process
// puts something there at the same moment.
#include "platform/program_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "platform/errors.h"
#include "support/fault_injection.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

// Runs meanwhile() just before the creating open, as a racing process would.
class RacingCreator : public FileSystem {
 public:
  std::function<void()> meanwhile;
  int Open(const char* path, int flags, mode_t mode) override {
    // The hook is emptied before it runs, so it fires once and later creating opens go straight
    // through. Opens without O_CREAT leave it armed, which puts the racer between a first look at
    // the file and its creation.
    if ((flags & O_CREAT) && meanwhile) std::exchange(meanwhile, nullptr)();
    return FileSystem::Open(path, flags, mode);
  }
};

struct RaceRow : quilltest::NamedRow {
  // Gets the path about to be created, and a file beside it that must stay unchanged.
  std::function<void(const std::string& path, const std::string& victim)> meanwhile;
  const char* expectedContent;  // nullptr: NotRegularFile
};

class CreateRace : public ::testing::TestWithParam<RaceRow> {};

TEST_P(CreateRace, TheFileIsReadAgainAsItNowStands) {
  TempDir dir;
  const std::string path = dir / "SaveDate.lst";
  const std::string victim = dir / "victim";
  WriteFile(victim, "victim");
  RacingCreator racing;
  racing.meanwhile = [&] { GetParam().meanwhile(path, victim); };
  // Installed once the victim is written, so the setup cannot use up the hook.
  ScopedFileSystem use(racing);

  if (GetParam().expectedContent) {
    Fd fd = OpenProgramFile(path, O_RDWR, WhenMissing::Create);
    // Without a racer the new file is empty; if another creator wins, its content must be read,
    // not truncated.
    EXPECT_EQ(ReadAll(fd.get()), GetParam().expectedContent);
  } else {
    try {
      OpenProgramFile(path, O_RDWR, WhenMissing::Create);
      ADD_FAILURE() << "opened";
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::NotRegularFile);
      EXPECT_EQ(e.what(), NotRegularFileText(path));
    }
  }
  // Holds for every row, but matters when a link appears: opening through it would reach this
  // file.
  EXPECT_EQ(ReadFile(victim), "victim");
}

INSTANTIATE_TEST_SUITE_P(
    Racers, CreateRace,
    ::testing::Values(
        RaceRow{{"NoRacer"}, [](const std::string&, const std::string&) {}, ""},
        RaceRow{{"AnotherCreatorWins"}, [](const std::string& path, const std::string&) { WriteFile(path, "theirs"); },
                "theirs"},
        RaceRow{{"ALinkAppears"},
                [](const std::string& path, const std::string& victim) {
                  // The link leads to an existing regular file, so an open that followed it would
                  // succeed. The expected error shows that the link itself was judged.
                  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
                },
                nullptr}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
