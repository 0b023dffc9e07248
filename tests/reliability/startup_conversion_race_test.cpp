// Two programs started at log-on both ask the upgrade's or the migration's
// question; whichever answers second must find the conversion done and leave
// the first one's result (Code.lst, the day's log, the migrated settings) alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/code_file.h"
#include "engine/folder_code.h"
#include "figures.h"
#include "platform/errors.h"
#include "platform/interaction.h"
#include "platform/packed_record.h"
#include "reliability_support.h"
#include "settings/settings_store.h"
#include "settings/startup_guard.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::ReadFile;
using quill::testing::TempDir;
using quill::testing::WriteFile;

// Says Yes to everything; at its first question it reports on ready and
// waits until the test writes a byte to go.
class GatedUser : public Interaction {
 public:
  GatedUser(int ready, int go) : ready_(ready), go_(go) {}
  void ShowMessage(const Message& text) override { shown += text.Japanese() + "\n"; }
  bool AskYesNo(const Message& text, MessageIcon) override {
    shown += "Q " + text.Japanese() + "\n";
    // Only the first question blocks: exchange clears first_ while testing it, so later ones get
    // their Yes at once.
    if (std::exchange(first_, false)) {
      char c = 'r';
      if (write(ready_, &c, 1) != 1 || read(go_, &c, 1) != 1) throw std::runtime_error("gate lost");
    }
    return true;
  }
  std::string InputBox(const Message&, const std::string&) override { return ""; }
  std::string PickFolder() override { return NoFolderPicked(); }

  std::string shown;

 private:
  int ready_, go_;
  bool first_ = true;
};

// After a fork the child holds copies of both ends, so one object serves both sides. The
// destructor closes the test's ends; a child leaves through _exit, and its copies close with the
// process.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void Put() const { EXPECT_EQ(write(fd[1], "g", 1), 1); }
};

struct RaceCase : quilltest::NamedRow {
  std::function<void(SettingsStore&, const std::string& programDir)> seed;
  bool answerTogether;  // both answer at once, many rounds; else one after the other
};

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one byte after each match, so overlapping matches count too: "aa" is found
  // twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class StartupConversionRace : public ::testing::TestWithParam<RaceCase> {};

// Both children are held at their first question, so each has decided to ask before either has
// converted anything. They are then released together or in turn, and their transcripts, the
// folder list and the settings must show a single conversion.
TEST_P(StartupConversionRace, TheConversionRunsOnce) {
  const RaceCase& c = GetParam();
  const int rounds = c.answerTogether ? Scale(3, 100) : 1;
  int twice = 0;
  for (int round = 0; round < rounds; ++round) {
    TempDir programDir, config;
    const std::string storePath = config / "settings.sqlite3";
    // The slashes are full-width characters, not path separators, so this is one file directly in
    // the program directory.
    const std::string log = programDir / "2026／12／20.QS";
    // The store is closed before the fork: each program opens its own.
    { SettingsStore store(storePath); c.seed(store, programDir.path()); }

    Pipe ready, goA, goB;
    auto start = [&](const Pipe& go, const std::string& transcript) {
      return ForkChild([&, transcript] {
        SettingsStore store(storePath);
        GatedUser user(ready.fd[1], go.fd[0]);
        AppContext ctx{programDir.path(), store, user};
        try {
          RunStartupSteps(ctx);
        } catch (const EndProgram&) {
          user.shown += "END\n";
        }
        // The child's memory is its own, so what the user was shown reaches the test through a
        // file.
        WriteFile(transcript, user.shown);
        return 0;
      }, 60);
    };
    const pid_t a = start(goA, config / "a.txt");
    const pid_t b = start(goB, config / "b.txt");
    char c2[2];
    // Both children write to the same ready pipe, one byte each. Two bytes read mean that both are
    // waiting at the gate, whichever came first.
    ASSERT_EQ(read(ready.fd[0], c2, 1) + read(ready.fd[0], c2 + 1, 1), 2) << "both reach the question";

    std::optional<std::string> codeAfterFirst;
    if (c.answerTogether) {
      goA.Put();
      goB.Put();
      EXPECT_EQ(WaitChild(a), 0);
      EXPECT_EQ(WaitChild(b), 0);
    } else {
      goA.Put();
      ASSERT_EQ(WaitChild(a), 0);
      // This snapshot is taken while the second program still waits with its question open; its
      // late Yes must not change a byte of it.
      codeAfterFirst = ReadFile(programDir / "Code.lst");
      WriteFile(log, "the first program's run");  // the deleter runs right after its conversion
      goB.Put();
      ASSERT_EQ(WaitChild(b), 0);
    }

    const std::string both = ReadFile(config / "a.txt") + ReadFile(config / "b.txt");
    SCOPED_TRACE(both);
    // END is in a transcript only when the startup steps threw EndProgram, so neither program may
    // stop that way.
    EXPECT_EQ(CountOf(both, "END"), 0);
    // The counts run over both transcripts joined, so one completion message from each program
    // gives 2 and marks the round as converted twice.
    const int compiled = CountOf(both, "コンパイルは完了しました");
    const int split = CountOf(both, "分離は完了しました");
    if (compiled > 1 || split > 1) ++twice;
    EXPECT_EQ(compiled, 1);
    EXPECT_LE(split, 1);
    // The whole list is compared, so a second entry for /data would fail as well as a missing one.
    EXPECT_EQ(ReadFolderList(programDir.path()), std::vector<std::string>{"/data"});
    if (codeAfterFirst) {
      EXPECT_EQ(ReadFile(programDir / "Code.lst"), *codeAfterFirst);
      EXPECT_EQ(ReadFile(log), "the first program's run");
    }
    SettingsStore store(storePath);
    EXPECT_EQ(store.ReadSetting("Quillsweep", "System", kVersionKey, ""), "210");
    // Only the Migration seed writes Left, under the other application name. With one split
    // message the value 30 must have arrived here; with none the default comes back.
    EXPECT_EQ(store.ReadSetting("Quillsweep", "System", "Left", "none"), split ? "30" : "none");
  }
  Figure(std::string("startup conversion race ") + c.name,
         "rounds " + std::to_string(rounds) + ", conversions run twice: " + std::to_string(twice));
}

// The folder's program is still text in the settings here, and no code file is seeded; the
// conversion has to produce it.
void Upgrade165(SettingsStore& store, const std::string&) {
  store.WriteSetting("Quillsweep", "System", kVersionKey, "165");
  store.WriteSetting("Quillsweep", "Folders", "/data", R"("*.tmp";)");
}

// Here the folder is already in the code file, in the Version200 form: a kind byte, then the
// encoded record. Only the version number is in the settings.
void Upgrade200(SettingsStore& store, const std::string& programDir) {
  store.WriteSetting("Quillsweep", "System", kVersionKey, "200");
  FolderCode record;
  record.path = "/data";
  PackedWriter out;
  out.Byte(kKindFolder);
  EncodeFolderCode(out, record, CodeForm::Version200);
  WriteFile(CodeFilePath(programDir), out.bytes());
}

// Everything sits under another application name, with the version and folder text of Upgrade165,
// so this case expects a compilation as well as the split.
void Migration(SettingsStore& store, const std::string&) {
  store.WriteSetting("Ombrevane", "System", "Version", "165");
  store.WriteSetting("Ombrevane", "System", "Left", "30");
  store.WriteSetting("Ombrevane", "Folders", "/data", R"("*.tmp";)");
}

// The cases with false run one round in a fixed order; those with true run 3 rounds, or 100 in the
// long run, because their order is left to the scheduler.
INSTANTIATE_TEST_SUITE_P(TwoPrograms, StartupConversionRace,
                         ::testing::Values(RaceCase{{"UpgradeFrom165"}, Upgrade165, false},
                                           RaceCase{{"UpgradeFrom200"}, Upgrade200, false},
                                           RaceCase{{"Migration"}, Migration, false},
                                           RaceCase{{"UpgradeAnsweredTogether"}, Upgrade165, true},
                                           RaceCase{{"MigrationAnsweredTogether"}, Migration, true}),
                         quilltest::RowName());

}  // namespace
}  // namespace quill::reliability
