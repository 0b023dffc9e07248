// The first-seen store SaveDate.lst: new, current and changed files, records
// that change length, damaged stores, several users of one store at once.
#include "engine/first_seen.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "interp_fixture.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/packed_record.h"
#include "support/fault_injection.h"
#include "support/named_row.h"

namespace quill::testing {
namespace {

struct Record {
  std::string filePath;
  std::string sizeText;
  std::uint8_t attributes = 0;
  double modified = 0;
  double firstSeen = 0;
  bool Blanked() const { return !filePath.empty() && filePath.find_first_not_of('\0') == std::string::npos; }
};

std::vector<Record> Decode(const std::string& bytes) {
  std::vector<Record> records;
  PackedReader in(bytes);
  while (!in.AtEnd()) {
    Record r;
    r.filePath = in.String();
    r.sizeText = in.String();
    r.attributes = in.Byte();
    r.modified = in.Date();
    r.firstSeen = in.Date();
    records.push_back(r);
  }
  return records;
}

std::string Encode(const std::vector<Record>& records) {
  PackedWriter out;
  for (const auto& r : records) {
    out.String(r.filePath);
    out.String(r.sizeText);
    out.Byte(r.attributes);
    out.Date(r.modified);
    out.Date(r.firstSeen);
  }
  return out.Take();
}

// A record that is current for the file as it is now.
Record CurrentRecord(const std::string& recordedPath, const std::string& file, double firstSeen) {
  const FileFacts facts = GetFileFacts(file);
  return {recordedPath, std::to_string(facts.length), facts.attributes, facts.modified, firstSeen};
}

class FirstSeenTest : public ::testing::Test {
 protected:
  FirstSeenTest() : t0(LocalTime(2026, 3, 1, 9, 30)) {
    clock.Set(t0);
    SetClock(&clock);
  }
  ~FirstSeenTest() override { SetClock(nullptr); }

  std::string StorePath() const { return programDir / "SaveDate.lst"; }
  std::vector<Record> Records() const { return Decode(ReadFile(StorePath())); }
  std::string File(const std::string& name, const std::string& bytes) {
    WriteFile(files / name, bytes);
    SetModified(files / name, LocalTime(2026, 2, 1));
    return files / name;
  }
  void Later(int days) { clock.AdvanceSeconds(days * 86400LL); }
  double Now() { return OleDateFromTime(clock.Now()); }

  TempDir files;
  TempDir programDir;
  ManualClock clock;
  std::time_t t0;
};

TEST_F(FirstSeenTest, NewFileIsRecordedAndThenKeepsItsDate) {
  const std::string a = File("a.tmp", "abc");
  FirstSeenStore store(programDir.path());
  EXPECT_FALSE(Exists(StorePath()));
  EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0));

  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].filePath, a);
  EXPECT_EQ(records[0].sizeText, "3");
  EXPECT_EQ(records[0].attributes, 0);
  EXPECT_EQ(records[0].modified, OleDateFromTime(LocalTime(2026, 2, 1)));
  EXPECT_EQ(records[0].firstSeen, OleDateFromTime(t0));

  const std::string before = ReadFile(StorePath());
  Later(5);
  EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0));
  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(a), OleDateFromTime(t0));
  EXPECT_EQ(ReadFile(StorePath()), before);
}

struct ChangeCase : quilltest::NamedRow {
  std::function<void(const std::string& path)> change;
  bool lengthChanges;  // the record no longer fits its old place
};

class Change : public FirstSeenTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Change, ChangedFileStartsAgainWithoutHarmingOtherRecords) {
  const auto& c = GetParam();
  const std::string a = File("a.tmp", "a");
  const std::string b = File("b.tmp", "123456789");
  const std::string d = File("d.tmp", "d");
  {
    FirstSeenStore store(programDir.path());
    for (const auto& p : {a, b, d}) store.FirstSeenDate(p);
  }
  FirstSeenStore store(programDir.path());
  store.FirstSeenDate(a);  // the index is built before the change
  const auto sizeBefore = ReadFile(StorePath()).size();
  c.change(b);
  Later(1);
  EXPECT_EQ(store.FirstSeenDate(b), Now());
  EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0));
  EXPECT_EQ(store.FirstSeenDate(d), OleDateFromTime(t0));
  Later(1);
  EXPECT_EQ(store.FirstSeenDate(b), Now() - 1);

  const auto records = Records();
  if (c.lengthChanges) {
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records[1].Blanked());
    EXPECT_EQ(records[1].filePath.size(), b.size());
    EXPECT_EQ(records[3].filePath, b);
  } else {
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ReadFile(StorePath()).size(), sizeBefore);
    EXPECT_EQ(records[1].filePath, b);
  }
  EXPECT_EQ(records[0].filePath, a);
  EXPECT_EQ(records[2].filePath, d);
  // A store that starts from the file finds the same dates.
  FirstSeenStore fresh(programDir.path());
  EXPECT_EQ(fresh.FirstSeenDate(b), OleDateFromTime(t0) + 1);
  EXPECT_EQ(fresh.FirstSeenDate(d), OleDateFromTime(t0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Change,
    ::testing::Values(
        ChangeCase{"SizeSameDigits", [](const std::string& p) {
                     WriteFile(p, "987654321x");
                     WriteFile(p, "98765432");
                     SetModified(p, LocalTime(2026, 2, 1));
                   }, false},
        ChangeCase{"SizeMoreDigits", [](const std::string& p) {
                     WriteFile(p, "1234567890");
                     SetModified(p, LocalTime(2026, 2, 1));
                   }, true},
        ChangeCase{"ReadOnly", [](const std::string& p) { chmod(p.c_str(), 0444); }, false},
        ChangeCase{"Modified", [](const std::string& p) { SetModified(p, LocalTime(2026, 2, 2)); }, false}),
    quilltest::RowName());

// Case twins are two files with two records; the first record of an exact
// path is the one consulted, and a twin's look-up never rewrites the other's.
TEST_F(FirstSeenTest, PathsCompareExactlyAndOnlyTheFirstRecordCounts) {
  const std::string lower = File("a.tmp", "abc");
  const std::string upper = File("A.TMP", "abcd");
  const std::string twin = File("b.tmp", "abc");
  const std::string newTwin = File("B.TMP", "abc");
  const std::string stored = Encode({CurrentRecord(upper, upper, 100.0), CurrentRecord(lower, lower, 200.0),
                                     CurrentRecord(lower, lower, 300.0), CurrentRecord(twin, twin, 400.0)});
  WriteFile(StorePath(), stored);
  FirstSeenStore store(programDir.path());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(store.FirstSeenDate(upper), 100.0);
    EXPECT_EQ(store.FirstSeenDate(lower), 200.0);
    EXPECT_EQ(store.FirstSeenDate(twin), 400.0);
    EXPECT_EQ(store.FirstSeenDate(newTwin), OleDateFromTime(t0));
    Later(1);
  }
  const auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(ReadFile(StorePath()).substr(0, stored.size()), stored) << "a twin's look-up rewrote a record";
  EXPECT_EQ(records[4].filePath, newTwin);
}

TEST_F(FirstSeenTest, OnlyExistingFilesAreLookedUp) {
  FirstSeenStore store(programDir.path());
  MakeDirs(files / "dir");
  for (const std::string& p : {files / "missing", files / "dir", std::string()}) {
    try {
      store.FirstSeenDate(p);
      ADD_FAILURE() << "no error for " << p;
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
    }
  }
}

TEST_F(FirstSeenTest, ReadOnlyAnswersAsARunWouldAndLeavesTheStoreAlone) {
  const std::string kept = File("kept.tmp", "abc");
  const std::string changed = File("changed.tmp", "abc");
  const std::string fresh = File("fresh.tmp", "abc");
  FirstSeenStore readOnly(programDir.path(), FirstSeenAccess::ReadOnly);
  const double first = Now();
  EXPECT_EQ(readOnly.FirstSeenDate(kept), first);  // no store at all: every file is new
  Later(1);
  EXPECT_EQ(readOnly.FirstSeenDate(kept), first);  // and stays as first seen then
  EXPECT_FALSE(Exists(StorePath()));

  Record stale = CurrentRecord(changed, changed, 100.0);
  stale.sizeText = "4";
  const std::string before = Encode({CurrentRecord(kept, kept, 200.0), stale});
  WriteFile(StorePath(), before);
  Later(3);
  EXPECT_EQ(readOnly.FirstSeenDate(kept), 200.0);
  const double seen = Now();
  EXPECT_EQ(readOnly.FirstSeenDate(changed), seen);
  EXPECT_EQ(readOnly.FirstSeenDate(fresh), seen);
  EXPECT_EQ(ReadFile(StorePath()), before);
  // Later look-ups of the same dry run see what a run would have recorded by then.
  Later(1);
  EXPECT_EQ(readOnly.FirstSeenDate(changed), seen);
  EXPECT_EQ(readOnly.FirstSeenDate(fresh), seen);
  EXPECT_EQ(ReadFile(StorePath()), before);

  WriteFile(StorePath(), before.substr(0, before.size() - 3));
  try {
    readOnly.FirstSeenDate(kept);
    ADD_FAILURE() << "a damaged store read without an error";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ReadError);
  }
}

struct DamageCase : quilltest::NamedRow {
  std::function<std::string(const std::string& good)> damage;
};

class Damage : public FirstSeenTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damage, DamagedStoreRaisesReadErrorAndIsLeftAlone) {
  const std::string a = File("a.tmp", "abc");
  const std::string b = File("b.tmp", "abc");
  const std::string good = Encode({CurrentRecord(b, b, 100.0), CurrentRecord(a, a, 200.0)});
  const std::string damaged = GetParam().damage(good);
  for (bool indexedFirst : {false, true}) {
    WriteFile(StorePath(), good);
    FirstSeenStore store(programDir.path());
    if (indexedFirst) {
      EXPECT_EQ(store.FirstSeenDate(b), 100.0);
    }
    WriteFile(StorePath(), damaged);
    for (const auto& p : {a, b}) {
      try {
        store.FirstSeenDate(p);
        ADD_FAILURE() << "no error for " << p;
      } catch (const QuillError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ReadError);
      }
    }
    EXPECT_EQ(ReadFile(StorePath()), damaged);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Damage,
    ::testing::Values(
        DamageCase{"TruncatedTail", [](const std::string& g) { return g.substr(0, g.size() - 3); }},
        DamageCase{"HalfAPathCount", [](const std::string& g) { return g + "\x05"; }},
        DamageCase{"GarbageCount", [](const std::string& g) { return g + std::string("\xff\xff" "abc", 5); }},
        DamageCase{"GarbageInFront", [](const std::string& g) { return std::string("\xff\x7f", 2) + g; }}),
    quilltest::RowName());

TEST_F(FirstSeenTest, IndexFollowsChangesMadeByAnotherUser) {
  const std::string a = File("a.tmp", "123456789");
  const std::string b = File("b.tmp", "b");
  FirstSeenStore one(programDir.path());
  FirstSeenStore two(programDir.path());
  EXPECT_EQ(one.FirstSeenDate(a), OleDateFromTime(t0));
  Later(1);
  EXPECT_EQ(two.FirstSeenDate(b), Now());
  EXPECT_EQ(two.FirstSeenDate(a), OleDateFromTime(t0));
  WriteFile(a, "1234567890");  // another digit: two moves a's record to the end
  SetModified(a, LocalTime(2026, 2, 1));
  Later(1);
  EXPECT_EQ(two.FirstSeenDate(a), Now());
  Later(1);
  EXPECT_EQ(one.FirstSeenDate(a), Now() - 1);  // one's index pointed at the blanked record
  EXPECT_EQ(one.FirstSeenDate(b), Now() - 2);
  EXPECT_EQ(Records().size(), 3u);
}

TEST_F(FirstSeenTest, IndexFollowsAStoreWrittenAnewOverTheSameFile) {
  const std::string a = File("a.tmp", "a");
  const std::string b = File("b.tmp", "b");
  FirstSeenStore store(programDir.path());
  EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0));
  const std::size_t indexedSize = ReadFile(StorePath()).size();
  // A copy of the store put back over the same file (same inode, larger):
  // its first path is long enough that the old end falls inside it.
  const double aSince = OleDateFromTime(t0) - 5, bSince = OleDateFromTime(t0) - 9;
  WriteFile(StorePath(), Encode({{"/" + std::string(2 * indexedSize, 'A'), "1", 0, 1.0, 1.0},
                                 CurrentRecord(b, b, bSince), CurrentRecord(a, a, aSince)}));
  EXPECT_EQ(store.FirstSeenDate(b), bSince);
  EXPECT_EQ(store.FirstSeenDate(a), aSince);
  EXPECT_EQ(Records().size(), 3u);
}

TEST_F(FirstSeenTest, EachLookupLocksTheStoreOnceAndAFailedWriteLeavesItSound) {
  const std::string a = File("a.tmp", "abc");
  const std::string b = File("b.tmp", "abc");
  FirstSeenStore store(programDir.path());
  FaultInjectingFileSystem faulty;
  {
    ScopedFileSystem use(faulty);
    store.FirstSeenDate(a);
    store.FirstSeenDate(a);
  }
  EXPECT_EQ(faulty.Count(FsCall::Flock), 2);
  // The first look-up finds no store and creates it with a second open.
  EXPECT_EQ(faulty.Count(FsCall::Open), 3);
  EXPECT_EQ(faulty.Count(FsCall::Close), 2);

  faulty.Reset();
  faulty.FailNth(FsCall::PWrite, 1, ENOSPC);
  {
    ScopedFileSystem use(faulty);
    try {
      store.FirstSeenDate(b);
      ADD_FAILURE() << "no error";
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Platform);
      EXPECT_EQ(e.errnum(), ENOSPC);
    }
  }
  Later(1);
  EXPECT_EQ(store.FirstSeenDate(b), Now());
  EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0));
  EXPECT_EQ(Records().size(), 2u);
}

// Writes half of the first pwrite, then runs out of space.
class HalfWriteFileSystem : public FileSystem {
 public:
  ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
    if (++calls == 1) return FileSystem::PWrite(fd, buf, count / 2, offset);
    errno = ENOSPC;
    return -1;
  }
  int calls = 0;
};

TEST_F(FirstSeenTest, RecordCutShortByAFullDiskIsTakenBack) {
  const std::string a = File("a.tmp", "abc");
  const std::string b = File("b.tmp", "abc");
  FirstSeenStore store(programDir.path());
  store.FirstSeenDate(a);
  const std::string before = ReadFile(StorePath());
  HalfWriteFileSystem full;
  {
    ScopedFileSystem use(full);
    EXPECT_THROW(store.FirstSeenDate(b), QuillError);
  }
  EXPECT_EQ(ReadFile(StorePath()), before);
  Later(1);
  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(b), Now());
  EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0));
}

// Runs the other user's step just before this user's next lock is taken.
class InterleavingFileSystem : public FileSystem {
 public:
  int Flock(int fd, int operation) override {
    if (auto step = std::exchange(beforeNextLock, nullptr)) step();
    return FileSystem::Flock(fd, operation);
  }
  std::function<void()> beforeNextLock;
};

TEST_F(FirstSeenTest, FileFactsAreTakenUnderTheLock) {
  const std::string a = File("a.tmp", "abc");
  FirstSeenStore one(programDir.path());
  FirstSeenStore two(programDir.path());
  EXPECT_EQ(one.FirstSeenDate(a), OleDateFromTime(t0));
  double recordedByTwo = 0;
  InterleavingFileSystem interleaving;
  interleaving.beforeNextLock = [&] {
    // While one waits for the lock, the file changes and two records it.
    WriteFile(a, "abcd");
    recordedByTwo = two.FirstSeenDate(a);
    clock.AdvanceSeconds(60);
  };
  Later(1);
  {
    ScopedFileSystem use(interleaving);
    EXPECT_EQ(one.FirstSeenDate(a), recordedByTwo);
  }
  EXPECT_EQ(two.FirstSeenDate(a), recordedByTwo);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].sizeText, "4");
}

// Two processes share one store: each looks up fifty shared files, keeps
// growing four files of its own and looks up the other's, so in-place
// rewrites, moved records and appends of both interleave. No record may be
// lost or doubled, and a date just recorded must hold while its file stays
// unchanged.
TEST_F(FirstSeenTest, TwoProcessesUpdatingAtOnceLoseAndDoubleNothing) {
  constexpr int kShared = 50;
  constexpr int kOwn = 4;  // few, so the two often meet on one file
  constexpr int kLookups = 2000;
  std::vector<std::string> shared;
  for (int i = 0; i < kShared; ++i) shared.push_back(File(std::to_string(i) + ".shared", "s"));
  std::map<std::string, std::string> own;  // path -> owner
  for (const char* owner : {"p", "q"}) {
    for (int i = 0; i < kOwn; ++i) own[File(std::string(owner) + std::to_string(i), "")] = owner;
  }

  // Returns the number of dates that did not hold.
  auto work = [&](const std::string& owner, const std::string& other) {
    FirstSeenStore store(programDir.path());
    int moved = 0;
    for (int i = 0; i < kLookups; ++i) {
      const std::string k = std::to_string(i % kOwn);
      const std::string mine = files / (owner + k);
      WriteFile(mine, ReadFile(mine) + "+");
      clock.AdvanceSeconds(1);  // each process's own clock: a date written anew is told apart
      const double recorded = store.FirstSeenDate(mine);
      clock.AdvanceSeconds(1);
      if (store.FirstSeenDate(mine) != recorded) ++moved;
      store.FirstSeenDate(files / (other + k));  // changing under the other's hands
      store.FirstSeenDate(shared[static_cast<std::size_t>(i % kShared)]);
    }
    return moved;
  };
  std::vector<pid_t> children;
  for (const auto& [owner, other] : {std::pair<std::string, std::string>{"p", "q"}, {"q", "p"}}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      try {
        code = std::min(work(owner, other), 100);
      } catch (...) {
        code = 101;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "dates that did not hold (101: an error)";
  }

  std::map<std::string, int> live;
  const auto records = Records();
  for (const auto& r : records) {
    if (r.Blanked()) continue;
    ++live[r.filePath];
    if (own.contains(r.filePath)) {
      EXPECT_EQ(r.sizeText, std::to_string(ReadFile(r.filePath).size())) << r.filePath;
    }
  }
  EXPECT_EQ(live.size(), static_cast<std::size_t>(kShared + 2 * kOwn));
  for (const auto& [path, count] : live) EXPECT_EQ(count, 1) << path;
  for (const auto& p : shared) EXPECT_TRUE(live.contains(p)) << p;
  for (const auto& [p, owner] : own) EXPECT_TRUE(live.contains(p)) << p;
}


// A store large enough to be looked up through SaveDate.idx: many records of
// other files before the ones a test looks up.
class IndexedStore : public FirstSeenTest {
 protected:
  IndexedStore() {
    std::vector<Record> others;
    for (int i = 0; i < 6000; ++i) others.push_back({"/elsewhere/d" + std::to_string(i % 37) + "/other" + std::to_string(i) + ".dat", "7", 0, 1.0, 2.0});
    WriteFile(StorePath(), Encode(others));
    otherRecords = others.size();
  }
  std::string IndexPath() const { return programDir / "SaveDate.idx"; }
  std::size_t otherRecords = 0;
};

// Counts the bytes read with pread, to tell a look-up through the index from a read of the whole store.
class CountingReads : public FileSystem {
 public:
  ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
    const ssize_t n = FileSystem::PRead(fd, buf, count, offset);
    if (n > 0) bytes += static_cast<std::size_t>(n);
    return n;
  }
  std::size_t bytes = 0;
};

TEST_F(IndexedStore, ALaterRunReadsItsOwnRecordsAndTheFirstRecordOfAPathStaysInCharge) {
  const std::string a = File("a.tmp", "abc");
  const std::string b = File("b.tmp", "abc");
  const double aSince = OleDateFromTime(t0) - 3;
  // a has two records: only the first counts, in every run and through every index.
  std::string bytes = ReadFile(StorePath());
  bytes += Encode({CurrentRecord(a, a, aSince), CurrentRecord(a, a, aSince - 100)});
  WriteFile(StorePath(), bytes);

  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(a), aSince);
  ASSERT_TRUE(Exists(IndexPath()));
  struct stat st {};
  ASSERT_EQ(::lstat(IndexPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Later(1);
  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(b), Now());
  // b changes length: its record moves to the end and the old one is blanked.
  Later(1);
  WriteFile(b, "a longer content");
  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(b), Now());
  const double bSince = Now();
  Later(1);

  CountingReads counting;
  {
    ScopedFileSystem use(counting);
    FirstSeenStore later(programDir.path());
    EXPECT_EQ(later.FirstSeenDate(a), aSince);
    EXPECT_EQ(later.FirstSeenDate(b), bSince);
  }
  EXPECT_LT(counting.bytes, ReadFile(StorePath()).size() / 2) << "the whole store was read";
  const auto records = Records();
  ASSERT_EQ(records.size(), otherRecords + 4);
  EXPECT_TRUE(records[otherRecords + 2].Blanked());
}

struct IndexDamage : quilltest::NamedRow {
  std::function<void(const std::string& index, const std::string& store)> damage;
};

class DamagedIndex : public IndexedStore, public ::testing::WithParamInterface<IndexDamage> {};

// The index is a help, never an authority: whatever became of it, a look-up
// answers from the store's first record of the path and adds no second one.
TEST_P(DamagedIndex, IsNeverTrustedAndIsMadeAgain) {
  const std::string a = File("a.tmp", "abc");
  const std::string b = File("b.tmp", "abcd");
  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(a), OleDateFromTime(t0));
  EXPECT_EQ(FirstSeenStore(programDir.path()).FirstSeenDate(b), OleDateFromTime(t0));
  ASSERT_TRUE(Exists(IndexPath()));
  GetParam().damage(IndexPath(), StorePath());
  Later(2);
  for (int run = 0; run < 2; ++run) {
    FirstSeenStore store(programDir.path());
    EXPECT_EQ(store.FirstSeenDate(a), OleDateFromTime(t0)) << run;
    EXPECT_EQ(store.FirstSeenDate(b), OleDateFromTime(t0)) << run;
  }
  std::size_t ofA = 0;
  for (const Record& r : Records()) ofA += r.filePath == a;
  EXPECT_EQ(ofA, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    FirstSeenIndex, DamagedIndex,
    ::testing::Values(
        IndexDamage{{"Missing"}, [](const std::string& index, const std::string&) { ::unlink(index.c_str()); }},
        IndexDamage{{"CutShort"},
                    [](const std::string& index, const std::string&) {
                      const std::string bytes = ReadFile(index);
                      WriteFile(index, bytes.substr(0, bytes.size() / 2));
                    }},
        IndexDamage{{"SlotsOverwritten"},
                    [](const std::string& index, const std::string&) {
                      std::string bytes = ReadFile(index);
                      std::fill(bytes.begin() + 128, bytes.end(), '\xab');
                      WriteFile(index, bytes);
                    }},
        IndexDamage{{"HeaderOverwritten"},
                    [](const std::string& index, const std::string&) {
                      std::string bytes = ReadFile(index);
                      bytes[20] ^= 1;
                      WriteFile(index, bytes);
                    }},
        // Another program wrote the store without the index: its records shift.
        IndexDamage{{"StoreWrittenAnew"},
                    [](const std::string&, const std::string& store) {
                      const std::string bytes = ReadFile(store);
                      WriteFile(store, Encode({{"/new/first.dat", "1", 0, 1.0, 1.0}}) + bytes);
                    }},
        IndexDamage{{"ALinkInItsPlace"},
                    [](const std::string& index, const std::string& store) {
                      ::unlink(index.c_str());
                      ASSERT_EQ(::symlink(store.c_str(), index.c_str()), 0);
                    }}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
