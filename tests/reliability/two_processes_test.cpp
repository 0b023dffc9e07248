// Two processes at once on the shared stores: SaveDate.lst (flock per
// look-up-and-update) and the settings store (WAL, busy timeout, BEGIN
// IMMEDIATE). No update lost, no record duplicated, no busy error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/mman.h>

#include <atomic>
#include <map>
#include <new>
#include <string>

#include "engine/first_seen.h"
#include "engine/log_reader.h"
#include "figures.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/packed_record.h"
#include "platform/text_chars.h"
#include "run/run_log.h"
#include "reliability_support.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::ReadFile;
using quill::testing::TempDir;
using quill::testing::WriteFile;

// Both children block on the pipe until the parent closes it, so they start together.
class StartLine {
 public:
  // The pipe has to exist before the children are forked, so that each inherits both ends. No byte
  // is ever written to it; the end of file on the read end is the starting signal.
  StartLine() { EXPECT_EQ(pipe(fds_), 0); }
  ~StartLine() { Release(); if (fds_[0] >= 0) close(fds_[0]); }
  // A read reports end of file once no process holds the write end open, so the child first gives
  // up its inherited copy; otherwise it would wait on itself. The other child holds a copy too, so
  // neither gets past this point before both have reached it and the parent has released.
  void Wait() {
    close(fds_[1]);
    char c;
    while (read(fds_[0], &c, 1) > 0) {
    }
  }
  // Setting the descriptor to -1 makes a second call do nothing, which the destructor relies on
  // when it releases again.
  void Release() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::string FileName(const std::string& dir, char owner, int k) {
  return dir + "/files/" + owner + "_" + std::to_string(k) + ".dat";
}

// Opened without O_CREAT, so a missing file throws instead of being made anew, and the test cannot
// go on with a file that did not change.
void AppendByte(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0 || write(fd, "x", 1) != 1) throw std::runtime_error("cannot change " + path);
  close(fd);
}

// The count is the number of live records that share one lower-cased path, 1 when nothing was
// duplicated. The size and date are those of the last such record read.
struct LiveRecord {
  int count = 0;
  std::string sizeText;
  double modified = 0;
};

// The live records of SaveDate.lst by lower-cased path (a blanked path is a dead record).
std::map<std::string, LiveRecord> LiveRecords(const std::string& bytes, int& total) {
  std::map<std::string, LiveRecord> live;
  PackedReader in(bytes);
  total = 0;
  while (!in.AtEnd()) {
    // A record is read as path, size text, one byte and two dates, the first being the
    // modification date. The unused fields must be read too, since the next record is found only
    // by consuming this one whole.
    std::string path = in.String();
    std::string sizeText = in.String();
    in.Byte();
    double modified = in.Date();
    in.Date();
    // Counted before the dead records are skipped, so the total covers both kinds while the map
    // holds the live ones.
    ++total;
    if (path.find('\0') != std::string::npos) continue;
    LiveRecord& r = live[AsciiLower(path)];
    ++r.count;
    r.sizeText = sizeText;
    r.modified = modified;
  }
  return live;
}

TEST(TwoProcesses, FirstSeenUpdatesAreNeitherLostNorDuplicated) {
  const int updates = Scale(1500, 20000);
  const int files = Scale(8, 200);
  TempDir dir;
  for (char owner : {'a', 'b'})
    for (int k = 0; k < files; ++k)
      // Few files, so the two often meet on one; sizes from 95 up, so the
      // decimal length grows a digit and records move.
      WriteFile(FileName(dir.path(), owner, k), std::string(95, 'x'));

  // An ordinary variable would be copied by the fork and the increments would stay in the
  // children. The counter is atomic because both may add to it at once, and it is constructed
  // before the fork so that both start from the same zero.
  struct Shared {
    std::atomic<int> overwritten;
  };
  // Shared with the children, which count the updates they saw overwritten.
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared* shared = new (memory) Shared{0};

  StartLine start;
  auto worker = [&](char own, char other) {
    return [&, own, other]() -> int {
      start.Wait();
      // Every look-up happens at a later second, so a date recorded anew is told apart.
      ManualClock clock(1'800'000'000 + (own == 'a' ? 0 : 50'000'000));
      // Set after the fork, so each process has a clock of its own. A round moves it three
      // seconds: 20000 rounds make 60000 seconds, far less than the 50,000,000 between the two
      // starting times, so a date also tells which process recorded it.
      SetClock(&clock);
      FirstSeenStore store(dir.path());
      for (int i = 0; i < updates; ++i) {
        const std::string mine = FileName(dir.path(), own, i % files);
        AppendByte(mine);  // changed, so this look-up must write
        clock.AdvanceSeconds(1);
        const double recorded = store.FirstSeenDate(mine);
        // Only this process changes the file: the date just recorded must hold.
        clock.AdvanceSeconds(1);
        // The clock has moved but the file has not changed, so the earlier date must come back. A
        // later one means that the record was replaced in between and the file was recorded anew.
        if (store.FirstSeenDate(mine) != recorded) ++shared->overwritten;
        // The other process's files are only looked up; they may be changing meanwhile.
        clock.AdvanceSeconds(1);
        store.FirstSeenDate(FileName(dir.path(), other, i % files));
      }
      return 0;
    };
  };
  pid_t a = ForkChild(worker('a', 'b'));
  pid_t b = ForkChild(worker('b', 'a'));
  start.Release();
  ASSERT_EQ(WaitChild(a), 0);
  ASSERT_EQ(WaitChild(b), 0);

  int total = 0;
  const auto live = LiveRecords(ReadFile(dir / "SaveDate.lst"), total);
  // The count is taken out before the mapping goes. Updates the children saw overwritten and
  // records missing at the end add up in one figure.
  int lost = shared->overwritten.load(), duplicated = 0, stale = 0;
  munmap(memory, sizeof(Shared));
  for (char owner : {'a', 'b'}) {
    for (int k = 0; k < files; ++k) {
      const std::string path = FileName(dir.path(), owner, k);
      auto found = live.find(AsciiLower(path));
      if (found == live.end()) {
        ++lost;
        continue;
      }
      if (found->second.count != 1) ++duplicated;
      const FileFacts facts = GetFileFacts(path);
      // The owner's last step was a look-up after its last change.
      if (found->second.sizeText != std::to_string(facts.length) || found->second.modified != facts.modified)
        ++stale;
    }
  }
  Figure("two-processes-savedate", "updates=2x" + std::to_string(updates) + " look-ups=2x" +
                                       std::to_string(3 * updates) + " records=" + std::to_string(total) +
                                       " live=" + std::to_string(live.size()) + " lost=" + std::to_string(lost) +
                                       " duplicated=" + std::to_string(duplicated) + " stale=" + std::to_string(stale));
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(duplicated, 0);
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(live.size(), 2u * files) << "a record for a path that was never looked up";
}

TEST(TwoProcesses, SettingsWritesAreNeitherLostNorRefusedAsBusy) {
  const int updates = Scale(150, 10000);
  TempDir dir;
  const std::string storePath = dir / "quillsweep/settings.sqlite3";
  { SettingsStore create(storePath); }

  StartLine start;
  auto worker = [&](const std::string& name) {
    return [&, name]() -> int {
      start.Wait();
      try {
        SettingsStore store(storePath);
        for (int i = 0; i < updates; ++i) {
          store.WriteSetting("Quillsweep", "Reliability", name + "_" + std::to_string(i), std::to_string(i));
          // A read-modify-write of one key shared by both processes.
          store.InTransaction([&] {
            // The transaction has to span the read and the write. If both processes read 7 outside
            // one, both would write 8 and one increment would vanish. The default of 0 serves the
            // first increment, when the key does not exist yet.
            const int count = std::stoi(store.ReadSetting("Quillsweep", "Reliability", "Counter", "0"));
            store.WriteSetting("Quillsweep", "Reliability", "Counter", std::to_string(count + 1));
          });
        }
      } catch (const QuillError& e) {
        std::fprintf(stderr, "%s would have been told: %s\n", name.c_str(), e.what());
        return 3;
      }
      return 0;
    };
  };
  pid_t a = ForkChild(worker("a"));
  pid_t b = ForkChild(worker("b"));
  start.Release();
  const int codeA = WaitChild(a), codeB = WaitChild(b);
  const int busy = (codeA == 3) + (codeB == 3);

  SettingsStore store(storePath);
  const auto section = store.ReadSection("Quillsweep", "Reliability");
  ASSERT_TRUE(section.has_value());
  std::map<std::string, std::string> values(section->begin(), section->end());
  int lost = 0;
  // Indexing the map with a missing key gives an empty string, which equals no number, so a
  // missing setting counts as lost just like a wrong one.
  for (const char* name : {"a", "b"})
    for (int i = 0; i < updates; ++i)
      if (values[std::string(name) + "_" + std::to_string(i)] != std::to_string(i)) ++lost;
  const int counter = std::stoi(store.ReadSetting("Quillsweep", "Reliability", "Counter", "0"));
  // With 150 updates the counter should reach 300; at 298 two increments are added to the losses.
  lost += 2 * updates - counter;
  Figure("two-processes-settings", "transactions=2x" + std::to_string(2 * updates) + " lost=" + std::to_string(lost) +
                                       " busy_errors=" + std::to_string(busy) + " counter=" +
                                       std::to_string(counter));
  EXPECT_EQ(codeA, 0);
  EXPECT_EQ(codeB, 0);
  EXPECT_EQ(lost, 0);
  // One key per update of each process and the shared counter: 301 for 150 updates.
  EXPECT_EQ(section->size(), 2u * updates + 1);
}

TEST(TwoProcesses, TwoRunsOnOneDayAppendToTheLogWithoutOverwriting) {
  const int records = Scale(2000, 20000);
  TempDir dir;
  StartLine start;
  auto worker = [&](const std::string& name) {
    return [&, name]() -> int {
      start.Wait();
      // Both processes open with the same date, so they write to the same log file.
      RunLog log = RunLog::Open(dir.path(), 47000.5);
      log.WriteStart();
      FileRecord file;
      file.directory = file.folder = "/data/" + name;
      file.status = kStatusDone;
      file.message = "削除しました";
      for (int i = 0; i < records; ++i) {
        file.fileName = name + std::to_string(i) + ".tmp";
        file.size = i;
        log.Write(file);
      }
      log.Close();
      return 0;
    };
  };
  pid_t a = ForkChild(worker("a"));
  pid_t b = ForkChild(worker("b"));
  start.Release();
  ASSERT_EQ(WaitChild(a), 0);
  ASSERT_EQ(WaitChild(b), 0);

  const ParsedLog log = ReadLogFile(dir / LogFileName(47000.5));
  std::map<std::string, int> seen;
  int starts = 0;
  for (const LogEntry& entry : log.entries) {
    if (std::holds_alternative<LogStart>(entry.record)) ++starts;
    if (auto* file = std::get_if<FileRecord>(&entry.record)) ++seen[file->fileName];
  }
  int lost = 0, duplicated = 0;
  for (const char* name : {"a", "b"})
    for (int i = 0; i < records; ++i) {
      // A name that was not logged is inserted with a count of 0, which makes it lost; a count
      // above 1 makes it duplicated.
      const int count = seen[std::string(name) + std::to_string(i) + ".tmp"];
      lost += count == 0;
      duplicated += count > 1;
    }
  Figure("two-processes-log", "records=2x" + std::to_string(records) + " lost=" + std::to_string(lost) +
                                  " duplicated=" + std::to_string(duplicated) +
                                  " torn=" + std::to_string(log.damage ? 1 : 0));
  EXPECT_FALSE(log.damage.has_value()) << log.damage->description;
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(duplicated, 0);
}

}  // namespace
}  // namespace quill::reliability
