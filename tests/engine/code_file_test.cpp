// Code.lst: the record encoding, the readers and the one rewrite, checked on
// the exact bytes of the file.
#include "engine/code_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A record with two flags on. ignoreSystemProtection is on deliberately: the Version200 form has
// no room for it, so a trip through that form shows as kFalse.
FolderCode Record(std::string path, std::vector<std::uint8_t> opcodes = {0},
                  std::vector<std::string> arguments = {""}) {
  FolderCode r;
  r.path = std::move(path);
  r.subfolderFiles = kTrue;
  r.ignoreSystemProtection = kTrue;
  r.updated = 46000.25;
  r.opcodes = std::move(opcodes);
  r.arguments = std::move(arguments);
  return r;
}

// The body alone, without the kind byte that precedes it in the file; Entry adds that.
std::string Encoded(const FolderCode& r, CodeForm form = CodeForm::Current) {
  PackedWriter out;
  EncodeFolderCode(out, r, form);
  return out.Take();
}

// Where FindFolderCode finds folder's record; 0 for none.
std::int32_t PositionOf(const std::string& dir, const std::string& folder) {
  const std::optional<FoundFolderCode> found = FindFolderCode(dir, folder);
  return found ? found->position : 0;
}

// One entry as it stands in Code.lst. Kind 5 is a folder's record, which the readers find; kind 6
// is a kept entry, which they skip and a rewrite copies.
std::string Entry(std::uint8_t kind, const FolderCode& r, CodeForm form = CodeForm::Current) {
  return std::string(1, static_cast<char>(kind)) + Encoded(r, form);
}

// Gives the kind of the QuillError that action raises. When nothing is raised the failure is
// already recorded, so the returned Platform cannot make a test expecting Platform pass.
// Exceptions of other types go through to the test.
ErrorKind KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const QuillError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error raised";
  return ErrorKind::Platform;
}

// ---- the record's bytes ----

TEST(FolderCodeEncoding, ExactBytesOfBothForms) {
  FolderCode r;
  r.path = "/t";
  r.subfolderFiles = kTrue;
  r.ignoreSystemProtection = kTrue;
  r.updated = 1.5;  // 0x3FF8000000000000
  r.opcodes = {0, 32};
  r.arguments = {"", "1"};
  // The length is given because the bytes contain zeros, at which a plain C string would end. They
  // are a two-byte length, the path, and three two-byte flags, where true is FF FF.
  const std::string head("\x02\x00/t\xff\xff\x00\x00\x00\x00", 10);
  const std::string date("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8);
  // Each array has a dimension count, an element count and four more bytes before its elements:
  // opcodes 0 and 0x20 (32), then an empty string and "1". The last "1" is a literal of its own,
  // or the hex escape before it would swallow the digit.
  const std::string arrays("\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x20"
                           "\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00" "1",
                           27);
  // The forms differ only in the fourth flag, the two bytes between the head and the date.
  EXPECT_EQ(Encoded(r), head + "\xff\xff" + date + arrays);
  EXPECT_EQ(Encoded(r, CodeForm::Version200), head + date + arrays);

  const std::string old200 = head + date + arrays;
  PackedReader in(old200);
  FolderCode old = DecodeFolderCode(in, CodeForm::Version200);
  // The record was encoded with the flag on, but the old bytes cannot carry it, so decoding must
  // settle on off.
  EXPECT_EQ(old.ignoreSystemProtection, kFalse);
  EXPECT_EQ(old.opcodes, r.opcodes);
  EXPECT_TRUE(in.AtEnd());
}

// Cuts the body at every length from 0 to one byte short, so the end falls inside each field once.
// A failed decode must put the reader back where it began and not leave it halfway through the
// record.
TEST(FolderCodeEncoding, EveryTruncationRaisesReadErrorAndKeepsThePosition) {
  const std::string bytes = Encoded(Record("/tmp/x", {0, 1, 32}, {"", "1, \"*.tmp\"", "1"}));
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    PackedReader in(std::string_view(bytes).substr(0, length));
    EXPECT_EQ(KindOf([&] { DecodeFolderCode(in); }), ErrorKind::ReadError) << length;
    EXPECT_EQ(in.position(), 0u) << length;
  }
}

TEST(FolderCodeEncoding, DamagedCountsRaiseReadError) {
  // Path "" , four flags, date, then the opcode array header under test.
  const std::string lead(2 + 8 + 8, '\0');
  // A valid array holding one empty string, so that the cases using it can fail only because of
  // the opcode array before it.
  const std::string goodStrings("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
  // The counts are 2147483647 and -1 with no elements behind them. Two opcodes against one string
  // is refused, and so are two empty arrays although their lengths agree. The last case announces
  // 65535 bytes of path where 3 follow.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huge element count", lead + std::string("\x01\x00\xff\xff\xff\x7f\x00\x00\x00\x00", 10)},
      {"negative element count", lead + std::string("\x01\x00\xff\xff\xff\xff\x00\x00\x00\x00", 10)},
      {"two dimensions", lead + std::string("\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00", 11) + goodStrings},
      {"arrays of different length",
       lead + std::string("\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12) + goodStrings},
      {"empty arrays", lead + std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10) +
                           std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10)},
      {"string longer than the rest", std::string("\xff\xff", 2) + "abc"},
  };
  for (const Case& c : cases) {
    PackedReader in(c.bytes);
    EXPECT_EQ(KindOf([&] { DecodeFolderCode(in); }), ErrorKind::ReadError) << c.name;
  }
}

TEST(FolderCodeEncoding, GarbledBodiesDecodeOrRaiseReadError) {
  const std::string good = Encoded(Record("/tmp/x", {0, 1, 32}, {"", "1, \"*.tmp\"", "1"}));
  // The fixed seed gives the same bytes each time, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes = good;
    // Overwrites one to four bytes. Damage may still leave a readable record, so decoding may
    // succeed, but then both arrays must have the same length; otherwise only ReadError is
    // accepted.
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
      bytes[random() % bytes.size()] = static_cast<char>(random());
    PackedReader in(bytes);
    try {
      const FolderCode r = DecodeFolderCode(in);
      EXPECT_EQ(r.opcodes.size(), r.arguments.size());
    } catch (const QuillError& e) {
      ASSERT_EQ(e.kind(), ErrorKind::ReadError);
    }
  }
}

// ---- readers ----

class CodeFileTest : public ::testing::Test {
 protected:
  std::string Lst() const { return CodeFilePath(dir.path()); }
  std::string Tmp() const { return CodeScratchPath(dir.path()); }
  void Store(const std::string& bytes) const { WriteFile(Lst(), bytes); }

  TempDir dir;
  // Path b ends in a slash and a does not, so looking up either spelling tests that one trailing
  // slash is ignored.
  const FolderCode a = Record("/home/u/Temp", {0, 1, 32}, {"", "1, \"*.tmp\"", "1"});
  const FolderCode kept = Record("/kept/entry");
  const FolderCode b = Record("/srv/Work/");
};

// Reading the list of a missing file creates it empty, so the lookup afterwards works on a file
// that exists.
TEST_F(CodeFileTest, MissingFileReadsAsNoFoldersAndIsCreatedEmpty) {
  EXPECT_TRUE(ReadFolderList(dir.path()).empty());
  ASSERT_TRUE(Exists(Lst()));
  EXPECT_EQ(ReadFile(Lst()), "");
  EXPECT_EQ(PositionOf(dir.path(), "/home/u/Temp"), 0);
}

TEST_F(CodeFileTest, ReadersSkipKeptEntriesAndStrayBytes) {
  Store(Entry(5, a) + Entry(6, kept) + "\x09" + Entry(5, b) + "\x00\x07");
  // The kept entry has to be stepped over with its whole body and the stray 0x09 as a single byte;
  // otherwise the second folder would not be found.
  EXPECT_EQ(ReadFolderList(dir.path()), (std::vector<std::string>{"/home/u/Temp", "/srv/Work/"}));
  EXPECT_EQ(ReadFolderCode(dir.path(), "/home/u/Temp"), a);
  EXPECT_EQ(ReadFolderCode(dir.path(), "/srv/Work"), b);
  EXPECT_EQ(KindOf([&] { ReadFolderCode(dir.path(), "/kept/entry"); }), ErrorKind::InvalidArgument);
}

TEST_F(CodeFileTest, FindFolderCodeGivesTheOneBasedBodyOffset) {
  const std::string first = Entry(5, a), second = Entry(6, kept) + "\x09" + Entry(5, b);
  const std::string third = Entry(5, Record("/home/u/Temp/"));
  Store(first + second + third + Entry(5, Record("/HOME/U/TEMP")));
  // Positions count from 1 and point past the kind byte. The first record has its kind at offset 0
  // and its body at offset 1, which gives position 2. Here the sizes minus the last entry give the
  // offset of b's kind byte, and 2 is added in the same way.
  const auto bPosition = static_cast<std::int32_t>(first.size() + second.size() - Entry(5, b).size() + 2);
  const auto upperPosition = static_cast<std::int32_t>(first.size() + second.size() + third.size() + 2);
  struct Case {
    const char* name;
    std::string folder;
    std::int32_t position;
  } cases[] = {
      {"exact", "/home/u/Temp", 2},
      {"with slash, first match wins", "/home/u/Temp/", 2},
      {"record ends in a slash", "/srv/Work", bPosition},
      {"other letter case is another folder", "/HOME/U/TEMP/", upperPosition},
      {"letter case of no record", "/home/u/temp", 0},
      {"kind 6 never matches", "/kept/entry", 0},
      {"prefix is no match", "/home/u", 0},
      {"none", "/elsewhere", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PositionOf(dir.path(), c.folder), c.position) << c.name;
}

// A run looks up every folder: the file is read once, and again only after
// it changed, by an append or by a rewrite.
TEST_F(CodeFileTest, LookUpsShareOneReadUntilTheFileChanges) {
  Store(Entry(5, a) + Entry(6, kept) + Entry(5, b));
  testing::FaultInjectingFileSystem counting;
  testing::ScopedFileSystem use(counting);
  ASSERT_EQ(ReadFolderList(dir.path()).size(), 2u);
  // Taken after the first read and compared again below, where two hits and a miss must not have
  // added to it. The check for more than zero shows that reads are counted at all.
  const int reads = counting.Count(FsCall::Read);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(ReadFolderCode(dir.path(), a.path), a);
  const auto bPosition = static_cast<std::int32_t>(Entry(5, a).size() + Entry(6, kept).size() + 2);
  EXPECT_EQ(PositionOf(dir.path(), "/srv/Work"), bPosition);
  EXPECT_EQ(KindOf([&] { ReadFolderCode(dir.path(), "/elsewhere"); }), ErrorKind::InvalidArgument);
  EXPECT_EQ(counting.Count(FsCall::Read), reads);

  const FolderCode c = Record("/c");
  AppendFolderCode(dir.path(), c);
  EXPECT_EQ(ReadFolderCode(dir.path(), "/c/"), c);
  FolderCode changed = a;
  changed.opcodes = {0, 11};
  changed.arguments = {"", "1"};
  SaveFolderCode(dir.path(), changed);
  EXPECT_EQ(ReadFolderCode(dir.path(), a.path), changed);
  // The saved folder moves to the end, behind the one appended before it.
  EXPECT_EQ(ReadFolderList(dir.path()), (std::vector<std::string>{"/srv/Work/", "/c", a.path}));
}

TEST_F(CodeFileTest, DamagedFilesRaiseReadError) {
  const std::string good = Entry(5, a);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"kind byte alone at the end", good + "\x05"},
      {"truncated second body", good + Entry(5, b).substr(0, 20)},
      {"garbage count", good + std::string("\x06\xff\xff", 3)},
  };
  for (const Case& c : cases) {
    Store(c.bytes);
    EXPECT_EQ(KindOf([&] { ReadFolderList(dir.path()); }), ErrorKind::ReadError) << c.name;
    // This folder matches no record, so the search goes on until it meets the damage.
    EXPECT_EQ(KindOf([&] { PositionOf(dir.path(), "/nowhere"); }), ErrorKind::ReadError) << c.name;
    // The record before the damage is still found.
    EXPECT_EQ(PositionOf(dir.path(), a.path), 2) << c.name;
  }
}

// Only one slash is taken off: "/" becomes "" and equals it, while "/a//" becomes "/a/" and still
// differs from "/a".
TEST(SameFolderTest, OneTrailingSlashIgnoredLetterCaseKept) {
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  } cases[] = {
      {"trailing slash", "/home/x", "/home/x/", true},
      {"letter case", "/Home/X", "/home/x/", false},
      {"root and empty", "/", "", true},
      {"two slashes differ", "/a//", "/a", false},
      {"non-ASCII case kept", "/tmp/\xc3\x84", "/tmp/\xc3\xa4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.name;
}

// ---- writers ----

TEST_F(CodeFileTest, AppendWritesKindAndRecordAtTheEnd) {
  // An append leaves the bytes already there alone, and writes the old form when asked.
  Store(Entry(6, kept));
  AppendFolderCode(dir.path(), a);
  AppendFolderCode(dir.path(), b, CodeForm::Version200);
  EXPECT_EQ(ReadFile(Lst()), Entry(6, kept) + Entry(5, a) + Entry(5, b, CodeForm::Version200));
}

TEST_F(CodeFileTest, TooLongTextIsRefusedAndNothingIsWritten) {
  Store(Entry(5, a));
  // One byte more than a two-byte length can state, 65535.
  const FolderCode huge = Record("/x", {0, 39}, {"", std::string(65536, 'x')});
  EXPECT_EQ(KindOf([&] { AppendFolderCode(dir.path(), huge); }), ErrorKind::TextTooLong);
  EXPECT_EQ(KindOf([&] { SaveFolderCode(dir.path(), huge); }), ErrorKind::TextTooLong);
  EXPECT_EQ(ReadFile(Lst()), Entry(5, a));
  EXPECT_FALSE(Exists(Tmp()));
}

TEST_F(CodeFileTest, SaveKeepsKeptEntryDropsStrayByteAndPutsTheRecordLast) {
  // The folder stands here twice, the second time with a trailing slash. Saving must drop both and
  // leave a single new record.
  Store(Entry(5, a) + Entry(6, kept) + "\x09" + Entry(5, b) + Entry(5, Record("/home/u/Temp/")));
  FolderCode replaced = a;
  replaced.opcodes = {0, 11};
  replaced.arguments = {"", "1"};
  SaveFolderCode(dir.path(), replaced);
  EXPECT_EQ(ReadFile(Lst()), Entry(6, kept) + Entry(5, b) + Entry(5, replaced));
  EXPECT_FALSE(Exists(Tmp()));
}

TEST_F(CodeFileTest, RemoveDropsEveryRecordOfTheFolder) {
  // Both spellings of the folder go, but the kind 6 entry with the same path stays, as removal
  // looks only at folder records.
  Store(Entry(5, a) + Entry(5, b) + Entry(6, Record("/home/u/Temp")) + Entry(5, Record("/home/u/Temp/")));
  RemoveFolderCode(dir.path(), "/home/u/Temp/");
  EXPECT_EQ(ReadFile(Lst()), Entry(5, b) + Entry(6, Record("/home/u/Temp")));
}

// /x/Work and /x/work are two folders: each is found, saved and removed as
// itself, and the other's record survives.
TEST_F(CodeFileTest, FoldersDifferingOnlyInLetterCaseStaySeparate) {
  const FolderCode upper = Record("/x/Work", {0, 32}, {"", "1"});
  const FolderCode lower = Record("/x/work", {0, 11}, {"", "2"});
  Store(Entry(5, upper) + Entry(5, lower));
  EXPECT_EQ(ReadFolderCode(dir.path(), "/x/work"), lower);
  EXPECT_EQ(ReadFolderCode(dir.path(), "/x/Work/"), upper);

  FolderCode saved = lower;
  saved.arguments = {"", "3"};
  SaveFolderCode(dir.path(), saved);
  EXPECT_EQ(ReadFile(Lst()), Entry(5, upper) + Entry(5, saved));
  RemoveFolderCode(dir.path(), "/x/Work");
  EXPECT_EQ(ReadFile(Lst()), Entry(5, saved));
}

TEST_F(CodeFileTest, RewriteOfTheOldFormConvertsFoldersAndCopiesKeptEntries) {
  // Kept entries have the current layout in both forms of the file.
  Store(Entry(5, a, CodeForm::Version200) + Entry(6, kept) + "\x09" + Entry(5, b, CodeForm::Version200));
  CodeRewrite rewrite;
  rewrite.readForm = CodeForm::Version200;
  RewriteCodeFile(dir.path(), rewrite);
  FolderCode convertedA = a, convertedB = b;
  // The old form lacks this flag, so the folders come out with it off, while the kept entry, read
  // in the current layout, keeps it on.
  convertedA.ignoreSystemProtection = convertedB.ignoreSystemProtection = kFalse;
  EXPECT_EQ(ReadFile(Lst()), Entry(5, convertedA) + Entry(6, kept) + Entry(5, convertedB));
}

TEST_F(CodeFileTest, DamagedTailStopsTheRewriteAndLeavesTheFileAsItWas) {
  const std::string damaged = Entry(5, a) + Entry(5, b).substr(0, 30);
  Store(damaged);
  EXPECT_EQ(KindOf([&] { SaveFolderCode(dir.path(), b); }), ErrorKind::ReadError);
  // Refused even though the record to remove is whole: a rewrite has to read every entry to copy
  // it, and stopping at the damage would lose the rest.
  EXPECT_EQ(KindOf([&] { RemoveFolderCode(dir.path(), a.path); }), ErrorKind::ReadError);
  EXPECT_EQ(ReadFile(Lst()), damaged);
  EXPECT_FALSE(Exists(Tmp()));
}

TEST_F(CodeFileTest, LeftoverScratchFileIsHarmless) {
  Store(Entry(5, a));
  // It begins with a folder's kind byte, so a save that added to the old scratch file would carry
  // the garbage into Code.lst.
  WriteFile(Tmp(), std::string("\x05garbage left by a crash", 24));
  SaveFolderCode(dir.path(), b);
  EXPECT_EQ(ReadFile(Lst()), Entry(5, a) + Entry(5, b));
  EXPECT_FALSE(Exists(Tmp()));
}

// Every call of a rewrite or an append made to fail in turn: Code.lst is
// always the old or the new file, never a mix, and never the new file
// without the rewrite having gone past its rename.
TEST_F(CodeFileTest, FailedCallsLeaveTheOldOrTheNewFile) {
  // The stray byte at the end tells the operations apart: save and remove drop it, while an append
  // keeps it.
  const std::string before = Entry(5, a) + Entry(6, kept) + "\x09";
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::string after;
  } cases[] = {
      {"save", [&] { SaveFolderCode(dir.path(), b); }, Entry(5, a) + Entry(6, kept) + Entry(5, b)},
      {"remove", [&] { RemoveFolderCode(dir.path(), a.path); }, Entry(6, kept)},
      {"append", [&] { AppendFolderCode(dir.path(), b); }, before + Entry(5, b)},
  };
  for (const Case& c : cases) {
    // The first function restores the starting files, the second is the operation, and the third
    // judges the result after each failed call.
    testing::FailEachCallInTurn(
        [&] {
          Store(before);
          WriteFile(Tmp(), "left over");
        },
        c.operation,
        [&](const testing::FailedCallRun& run) {
          const std::string now = ReadFile(Lst());
          const std::string what = std::string(c.name) + " with call " + std::to_string(run.n) + " (" +
                                   testing::FsCallName(run.call) + ") failing";
          // A failed call that raised no error must not have mattered, so the new file has to be
          // complete.
          if (!run.raised) {
            EXPECT_EQ(now, c.after) << what;
          } else if (now != before) {
            EXPECT_EQ(now, c.after) << what;
            // An error may come with the new file only once the rename was made. The append is
            // exempt: it writes into Code.lst directly, and its expected result is the only one
            // that still begins with all the old bytes.
            const bool pastTheRename = std::count(run.before.begin(), run.before.end(), FsCall::Rename) > 0;
            EXPECT_TRUE(pastTheRename || c.after == before + Entry(5, b)) << what;
          }
          // Tried again only when the old file stands, since repeating an append that had worked
          // would add the record twice.
          if (now == before) {
            c.operation();  // whatever was left behind, the next attempt succeeds
            EXPECT_EQ(ReadFile(Lst()), c.after) << what;
          }
        });
  }
}

// Writes half of the first write, then fails it, as a full disk does.
class HalfWriteFileSystem : public FileSystem {
 public:
  // Half the bytes reach the file although the caller is told that the write failed. Later writes
  // go through untouched.
  ssize_t Write(int fd, const void* buf, size_t count) override {
    if (done_) return FileSystem::Write(fd, buf, count);
    done_ = true;
    if (FileSystem::Write(fd, buf, count / 2) < 0) return -1;
    // Set after the real write, which could change errno itself.
    errno = ENOSPC;
    return -1;
  }

 private:
  bool done_ = false;
};

TEST_F(CodeFileTest, HalfWrittenAppendIsCutOffAgain) {
  const std::string before = Entry(5, a);
  Store(before);
  {
    // The inner block ends the replacement, so the checks below use the normal file system again.
    HalfWriteFileSystem half;
    testing::ScopedFileSystem use(half);
    EXPECT_EQ(KindOf([&] { AppendFolderCode(dir.path(), b); }), ErrorKind::Platform);
  }
  // The half record must be cut off again, or the next read would find a truncated body and raise
  // ReadError for the whole list.
  EXPECT_EQ(ReadFile(Lst()), before);
  EXPECT_EQ(ReadFolderList(dir.path()), std::vector<std::string>{a.path});
}

}  // namespace
}  // namespace quill
