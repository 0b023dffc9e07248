// The built deleter, run as the log-on would start it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "engine/log_records.h"
#include "platform/ole_date.h"
#include "platform/packed_record.h"
#include "program_runner.h"
#include "support/expected_bytes.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

const std::string kRunDone = "プログラムレベルは正常終了しました";


// The separators are full-width slashes, as a plain one would split the name into directories.
// tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give 2024／01.
std::string TodaysLogName() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof name, "%04d／%02d／%02d.QS", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return name;
}

// Each test gets its own program directory and store, with one row seeded before the first run.
class QuillrunE2E : public ::testing::Test {
 protected:
  QuillrunE2E() : program_("Quillrun") { program_.Seed("Quillsweep", "System", "", "210"); }

  // The whole log, after checking that it is today's and the only one.
  std::string Log() const {
    EXPECT_EQ(program_.Logs(), std::vector<std::string>{TodaysLogName()});
    return ReadFile(program_.File(TodaysLogName()));
  }
  // A closing run record with the start time it holds.
  static std::string RunRecordBytes(const std::string& log, std::size_t at, std::vector<std::int32_t> counters) {
    // The start time can't be known beforehand, so its 8 bytes are copied from the log itself; at
    // is the offset of the record's leading 0x01 byte. Everything else is compared against fixed
    // values.
    std::string bytes = "\x01" + log.substr(at + 1, 8);
    for (auto c : counters) bytes += I32(c);
    return bytes + "\x01" + Str(kRunDone);
  }

  InstalledProgram program_;
};

TEST_F(QuillrunE2E, AnEmptySetupLogsOneRunPerStart) {
  // The second taken off leaves room for rounding between this clock reading and the program's.
  const double before = OleDateFromTime(std::time(nullptr) - 1);
  ASSERT_EQ(program_.Run(), 0);

  const std::string first = Log();
  EXPECT_EQ(first, "\x07" + RunRecordBytes(first, 1, {0, 0, 0, 0, 0, 0}));
  double start;
  // The date follows the 0x07 and 0x01 bytes, hence offset 2.
  std::memcpy(&start, first.data() + 2, 8);
  EXPECT_GE(start, before);
  EXPECT_EQ(ReadFile(program_.File("Code.lst")), "");

  ASSERT_EQ(program_.Run(), 0);
  const std::string both = Log();
  ASSERT_GT(both.size(), first.size());
  // The second run must append: the earlier bytes stay as they were, and a complete new 0x07 and
  // run record follow them.
  EXPECT_EQ(both.substr(0, first.size()), first);
  const std::string second = both.substr(first.size());
  EXPECT_EQ(second, "\x07" + RunRecordBytes(second, 1, {0, 0, 0, 0, 0, 0}));
}

TEST_F(QuillrunE2E, TheCountdownWaitsIdle) {
  program_.Seed("Quillsweep", "System", "WaitTime", "2");
  const auto outcome = program_.RunMeasured();
  ASSERT_EQ(outcome.status, 0);
  // The seeded WaitTime of 2 sets this lower bound; a run of 2.0 seconds may then use less than
  // 1.0 second of CPU time.
  EXPECT_GE(outcome.wallSeconds, 2.0);
  EXPECT_LT(outcome.cpuSeconds, 0.5 * outcome.wallSeconds);  // a spinning poll would use all of it
  const std::string log = Log();
  EXPECT_EQ(log, "\x07" + RunRecordBytes(log, 1, {0, 0, 0, 0, 0, 0}));
}

struct Facts {
  std::int32_t size;
  double modified;
};
// lstat describes a symbolic link itself, so link.tmp is expected in the log with the link's own
// size and date, not those of the directory it points to.
Facts FactsOf(const std::string& path) {
  struct stat st;
  lstat(path.c_str(), &st);
  return {std::int32_t(st.st_size), OleDateFromTime(st.st_mtime)};
}

TEST_F(QuillrunE2E, DeletesWhatTheProgramSelectsAndNothingElse) {
  TempDir area;
  const std::string w = area / "work";
  WriteFile(w + "/a.tmp", "aa");
  WriteFile(w + "/setup.exe", "MZ..");
  WriteFile(w + "/notes.txt", "kept");
  WriteFile(w + "/full/c.tmp", "ccc");
  WriteFile(w + "/full/keep.txt", "k");
  WriteFile(w + "/s1/s2/b.tmp", "b");
  WriteFile(area / "canary/d.tmp", "canary");
  // Both links lead to a directory outside the work folder. link.tmp matches the *.tmp pattern, so
  // the link goes; dirlink matches nothing and has to stay. Neither may lead the run to the file
  // in canary.
  ASSERT_EQ(symlink((area / "canary").c_str(), (w + "/link.tmp").c_str()), 0);
  ASSERT_EQ(symlink((area / "canary").c_str(), (w + "/dirlink").c_str()), 0);

  FolderCode code;
  code.path = w;
  code.subfolderFiles = code.deleteSubfolders = -1;
  // Opcodes and arguments pair up by index, so the leading 0 needs its empty argument.
  code.opcodes = {0, kGetFile, kGetFile, kDelete};
  code.arguments = {"", "1, \"*.tmp\"", "1, \"*.exe\"", "1"};
  AppendFolderCode(program_.directory(), code);

  // Taken before the run, because most of these files are gone afterwards.
  const Facts a = FactsOf(w + "/a.tmp"), link = FactsOf(w + "/link.tmp"), setup = FactsOf(w + "/setup.exe"),
              c = FactsOf(w + "/full/c.tmp"), b = FactsOf(w + "/s1/s2/b.tmp");
  ASSERT_EQ(program_.Run(), 0);

  auto file = [&](const std::string& dir, const std::string& name, Facts f, std::uint8_t status,
                  const std::string& message) {
    return "\x04" + Str(name) + Str(dir) + Str(w) + I32(f.size) + Dbl(f.modified) + char(status) + Str(message);
  };
  auto sub = [&](const std::string& path, std::uint8_t status, const std::string& message) {
    return "\x08" + Str(path) + Str(w) + char(status) + Str(message);
  };
  // The order matters: a folder's own files come before its subfolders, and a subfolder is
  // recorded after its contents, so s2 precedes s1, which is empty only once s2 is gone. The
  // closing counts are 5 files selected and 4 deleted (setup.exe is refused), then 3 subfolders
  // tried and 2 removed (full still holds keep.txt).
  const std::string body =
      "\x07" + file(w, "a.tmp", a, 1, "削除しました") + file(w, "link.tmp", link, 1, "削除しました") +
      file(w, "setup.exe", setup, 3, "ファイル名が非削除指定されています") +
      file(w + "/full", "c.tmp", c, 1, "削除しました") + sub(w + "/full", 2, "サブオブジェクトが存在しています") +
      file(w + "/s1/s2", "b.tmp", b, 1, "削除しました") + sub(w + "/s1/s2", 1, "削除されました") +
      sub(w + "/s1", 1, "削除されました") + "\x03" + Str(w) + I16(-1) + I16(-1) + I16(0) + I16(0) + I32(5) +
      I32(4) + I32(3) + I32(2) + "\x01" + Str("フォルダレベルは正常終了しました");
  const std::string log = Log();
  ASSERT_GE(log.size(), body.size());
  EXPECT_EQ(log.substr(0, body.size()), body);
  // The run's counters repeat the folder's and add sizes: 2 + 4 + 3 + 1 = 10 bytes plus the link's
  // size selected, and 4 fewer deleted, as setup.exe stays.
  EXPECT_EQ(log.substr(body.size()),
            RunRecordBytes(log, body.size(),
                           {5, a.size + link.size + setup.size + c.size + b.size, 4,
                            a.size + link.size + c.size + b.size, 3, 2}));

  // The absence of s1 covers s2 and b.tmp too.
  for (const char* gone : {"/a.tmp", "/link.tmp", "/full/c.tmp", "/s1"}) EXPECT_FALSE(Exists(w + gone)) << gone;
  for (const char* kept : {"/setup.exe", "/notes.txt", "/full/keep.txt", "/dirlink"})
    EXPECT_TRUE(Exists(w + kept)) << kept;
  // Shows that deleting link.tmp did not reach through to its target.
  EXPECT_EQ(ReadFile(area / "canary/d.tmp"), "canary");
}

}  // namespace
}  // namespace quill::testing
