/*
 * Checks that a binary log is read back entry by entry, that reading stops at the first damage
 * with a usable position and reason, and that the entries can be gathered into runs and folders.
 * The logs are built in memory by joining encoded entries, so the expected offsets follow from the
 * lengths of the parts. ParseLog turns bytes into entries plus optional damage, and GroupRuns
 * works on those entries. LogFile reads the same format from disk, and ParseLog's answer for the
 * same bytes serves as its reference.
 */
#include "engine/log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/log_builder.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::DoneFolder;
using testing::DoneRun;
using testing::Entry;
using testing::File;
using testing::StartEntry;
using testing::Subfolder;

// Two runs of one day: a folder with a deleted, a protected file and a
// removed subfolder; then a run that found a folder missing.
struct TwoRuns {
  // The encoded entries are also kept one by one, because their lengths give the offset at which
  // each must be found in bytes.
  std::vector<std::string> entries;
  std::string bytes;
  TwoRuns() {
    FolderRecord missing;
    missing.folder = "/gone";
    missing.status = kStatusError;
    missing.message = "ﾌｫﾙﾀﾞを発見できません";
    RunRecord empty = DoneRun();
    // The second run met no existing folder, so the totals copied from DoneRun are set to zero.
    empty.filesExamined = empty.bytesExamined = empty.filesDeleted = empty.bytesDeleted = 0;
    empty.foldersFound = empty.foldersRemoved = 0;
    // A folder's own record comes after the records of its files and subfolders, and a run's
    // record comes after its folders. A reader therefore learns how a folder or run ended only at
    // its end.
    entries = {StartEntry(),
               Entry(File("/tmp/work", "a.tmp", kStatusDone, "削除しました")),
               Entry(File("/tmp/work/sub", "setup.exe", kStatusProtected,
                          "ファイル名が非削除指定されています")),
               Entry(Subfolder("/tmp/work/sub2", kStatusDone, "削除されました")),
               Entry(DoneFolder("/tmp/work")),
               Entry(DoneRun()),
               StartEntry(),
               Entry(missing),
               Entry(empty)};
    for (const std::string& e : entries) bytes += e;
  }
};

TEST(ParseLog, ReadsEveryKindWithItsOffsetAndFields) {
  TwoRuns log;
  ParsedLog parsed = ParseLog(log.bytes);
  EXPECT_FALSE(parsed.damage);
  // Must stop the test on a mismatch, since fixed positions are indexed below.
  ASSERT_EQ(parsed.entries.size(), log.entries.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < log.entries.size(); ++i) {
    EXPECT_EQ(parsed.entries[i].offset, offset) << "entry " << i;
    offset += log.entries[i].size();
  }
  // std::get throws when the entry holds another record type, so these lines check the kind as
  // well as the fields.
  const auto& file = std::get<FileRecord>(parsed.entries[2].record);
  EXPECT_EQ(file.fileName, "setup.exe");
  EXPECT_EQ(file.directory, "/tmp/work/sub");
  EXPECT_EQ(file.folder, "/tmp/work");
  EXPECT_EQ(file.size, 120);
  EXPECT_EQ(file.status, kStatusProtected);
  const auto& sub = std::get<SubfolderRecord>(parsed.entries[3].record);
  EXPECT_EQ(sub.path, "/tmp/work/sub2");
  EXPECT_EQ(sub.message, "削除されました");
  const auto& folder = std::get<FolderRecord>(parsed.entries[4].record);
  // The value has to come back negative, so the sign must survive decoding.
  EXPECT_EQ(folder.subfolderFiles, -1);
  EXPECT_EQ(folder.ignoreSystemProtection, 0);
  EXPECT_EQ(folder.foldersRemoved, 1);
  const auto& run = std::get<RunRecord>(parsed.entries[5].record);
  EXPECT_DOUBLE_EQ(run.startTime, testing::kRunStart);
  EXPECT_EQ(run.bytesExamined, 360);
  EXPECT_EQ(run.bytesDeleted, 120);
  EXPECT_TRUE(std::holds_alternative<LogStart>(parsed.entries[6].record));
}

// An empty log is a valid one and must not be reported as cut off.
TEST(ParseLog, EmptyInputHasNoEntriesAndNoDamage) {
  ParsedLog parsed = ParseLog("");
  EXPECT_TRUE(parsed.entries.empty());
  EXPECT_FALSE(parsed.damage);
}

// Wherever a write was cut off, every whole entry before it is kept and the
// damage points at the kind byte of the torn one.
TEST(ParseLog, TornAtAnyByteKeepsEveryWholeEntryBefore) {
  TwoRuns log;
  // ends[i] is the offset just past entry i, which is also where entry i + 1 begins.
  std::vector<std::size_t> ends;
  std::size_t end = 0;
  for (const std::string& e : log.entries) ends.push_back(end += e.size());
  // The upper bound is included, so the complete log is tried as well and must show no damage.
  for (std::size_t cut = 0; cut <= log.bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ParsedLog parsed = ParseLog(std::string_view(log.bytes).substr(0, cut));
    // Counts the entries that end at or before the cut. The start entry is one byte long: a cut at
    // 1 gives one whole entry and no damage, a cut at 2 gives one whole entry and damage at offset
    // 1.
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    ASSERT_EQ(parsed.entries.size(), whole);
    // A cut exactly between two entries cannot be told from a log that simply ends there, so it
    // must not count as damage.
    const bool atBoundary = whole == 0 ? cut == 0 : ends[whole - 1] == cut;
    ASSERT_EQ(parsed.damage.has_value(), !atBoundary);
    if (parsed.damage) {
      EXPECT_EQ(parsed.damage->offset, whole == 0 ? 0 : ends[whole - 1]);
    }
  }
}

TEST(ParseLog, DamageStopsReadingAndSaysWhy) {
  // Two whole entries stand before every damaged tail, so the damage must always be reported at
  // good.size() with two entries kept.
  const std::string good = StartEntry() + Entry(DoneFolder("/tmp/work"));
  RunRecord badRun = DoneRun();
  // This status and the ones below are valid for some record kinds but not for the kind they are
  // put in here. The status is checked per kind, not against one common set.
  badRun.status = kStatusNotDone;
  FolderRecord badFolder = DoneFolder("/tmp/work");
  badFolder.status = kStatusProtected;
  FileRecord badFile = File("/tmp/work", "a", kStatusError, "x");
  SubfolderRecord badSub = Subfolder("/tmp/work/s", kStatusProtected, "x");
  struct Case {
    const char* name;
    std::string tail;
    const char* says;
    // Set when the log must end with the tail. Otherwise a whole run record follows, which would
    // supply the bytes that a cut body lacks and lead to a different message.
    bool atEnd = false;
  } cases[] = {
      {"kind zero", std::string(1, '\0'), "unknown record kind 0x00"},
      {"kind two", "\x02", "unknown record kind 0x02"},
      {"kind 0xFF", "\xFF", "unknown record kind 0xFF"},
      {"kind byte alone at the end", "\x04", "file record has no body", true},
      {"body cut short at the end", Entry(DoneRun()).substr(0, 20), "run record is cut short", true},
      // A body cut short inside the log runs out of step with what follows.
      {"body cut short before more", Entry(DoneRun()).substr(0, 20), "run record has status"},
      {"string longer than the rest", std::string("\x08\xFF\x7F", 3) + "abc",
       "subfolder record is cut short"},
      // A kind byte whose body was lost: the next entry is read as its body.
      {"kind byte without body before a folder", "\x04" + Entry(DoneFolder("/tmp/w")),
       "file record is cut short"},
      {"run with status 2", Entry(badRun), "run record has status 2"},
      {"folder with status 3", Entry(badFolder), "folder record has status 3"},
      {"file with status 128", Entry(badFile), "file record has status 128"},
      {"subfolder with status 3", Entry(badSub), "subfolder record has status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whatever follows the damage is not read.
    ParsedLog parsed = ParseLog(good + c.tail + (c.atEnd ? "" : Entry(DoneRun())));
    ASSERT_TRUE(parsed.damage);
    EXPECT_EQ(parsed.damage->offset, good.size());
    // Only a part of the description is compared, so its wording around that part is free to
    // change.
    EXPECT_NE(parsed.damage->description.find(c.says), std::string::npos)
        << parsed.damage->description;
    EXPECT_EQ(parsed.entries.size(), 2u);
  }
}

TEST(ParseLog, AcceptsEveryStatusTheWriterUses) {
  struct Case {
    std::uint8_t kind;
    std::vector<std::uint8_t> statuses;
  } cases[] = {{kLogRun, {1, 128}}, {kLogFolder, {1, 128}}, {kLogFile, {1, 2, 3}},
               {kLogSubfolder, {1, 2, 128}}};
  for (const Case& c : cases) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
    // end. Going through all 256 values also proves that every status not listed is refused.
    for (int s = 0; s < 256; ++s) {
      const bool known = std::find(c.statuses.begin(), c.statuses.end(), s) != c.statuses.end();
      EXPECT_EQ(IsKnownStatus(c.kind, static_cast<std::uint8_t>(s)), known)
          << LogKindName(c.kind) << " status " << s;
    }
  }
}

TEST(GroupRuns, GathersEntriesIntoFoldersAndRuns) {
  TwoRuns log;
  std::vector<LoggedRun> runs = GroupRuns(ParseLog(log.bytes).entries);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].started);
  ASSERT_TRUE(runs[0].closing);
  EXPECT_EQ(runs[0].closing->filesExamined, 3);
  ASSERT_EQ(runs[0].folders.size(), 1u);
  // Two files and one subfolder. The protected file lies in /tmp/work/sub but still belongs to
  // /tmp/work, the folder that was being processed.
  EXPECT_EQ(runs[0].folders[0].items.size(), 3u);
  ASSERT_TRUE(runs[0].folders[0].record);
  EXPECT_EQ(runs[0].folders[0].record->folder, "/tmp/work");
  // A folder's offset is that of its first entry, here the file right behind the one-byte start
  // marker, not that of the folder record which closes it.
  EXPECT_EQ(runs[0].folders[0].offset, 1u);
  ASSERT_EQ(runs[1].folders.size(), 1u);
  EXPECT_TRUE(runs[1].folders[0].items.empty());
  // A folder without items still gets its place in the run, with the record that explains why
  // nothing was done.
  EXPECT_EQ(runs[1].folders[0].record->message, "ﾌｫﾙﾀﾞを発見できません");
}

TEST(GroupRuns, KeepsUnfinishedRunsAndFolders) {
  // Folder /a is complete, but /b has only a file entry, and neither a folder record nor a run
  // record follows.
  const std::string crashed = StartEntry() + Entry(DoneFolder("/a")) +
                              Entry(File("/b", "x", kStatusDone, "削除しました", "/b"));
  // A run that ended abnormally, then a whole run, then entries with no marker
  // after a closed run.
  const std::string bytes = crashed + StartEntry() + Entry(DoneRun()) + Entry(DoneFolder("/c"));
  std::vector<LoggedRun> runs = GroupRuns(ParseLog(bytes).entries);
  // The second start marker ends the crashed run without closing it. The entry after the closed
  // run must not be added to that run, so it opens a third one that has no marker.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].closing);
  ASSERT_EQ(runs[0].folders.size(), 2u);
  EXPECT_TRUE(runs[0].folders[0].record);
  EXPECT_FALSE(runs[0].folders[1].record);
  EXPECT_EQ(runs[0].folders[1].items.size(), 1u);
  EXPECT_TRUE(runs[1].started);
  EXPECT_TRUE(runs[1].closing);
  EXPECT_TRUE(runs[1].folders.empty());
  EXPECT_FALSE(runs[2].started);
  EXPECT_FALSE(runs[2].closing);
  EXPECT_EQ(runs[2].folders.size(), 1u);
}

// A log read from its file a chunk at a time gives what the whole bytes
// give: entries cut by a chunk's end, an entry as long as a chunk, and the
// damage at the end, with the same offsets and the same description.
TEST(LogFile, ReadsAcrossChunksWhatTheWholeBytesHold) {
  testing::TempDir dir;
  std::string bytes = StartEntry();
  // The changing name lengths, 0 to 96 extra characters, shift the entries against the chunk
  // limits, so the cuts fall at different places inside an entry.
  for (int i = 0; i < 3000; ++i)
    bytes += Entry(File("/tmp/work", "f" + std::string(std::size_t(i % 97), 'x') + ".tmp", kStatusDone, "削除しました"));
  // With its other fields this entry comes close to 65536 bytes or passes it, so it can hardly fit
  // in what is left of a chunk.
  bytes += Entry(File("/tmp/work", std::string(65000, 'L'), kStatusDone, "削除しました"));
  bytes += Entry(DoneFolder("/tmp/work")) + Entry(DoneRun());
  // Three endings: a clean one, a run record cut after 20 bytes, and a byte that is no record
  // kind.
  for (const std::string& tail : {std::string(), Entry(DoneRun()).substr(0, 20), std::string("\x63")}) {
    SCOPED_TRACE(tail.size());
    // Guards the test itself: with shorter entries the log might fit in too few chunks to prove
    // anything.
    ASSERT_GT(bytes.size(), 3u * 65536);
    testing::WriteFile(dir / "log.QS", bytes + tail);
    const ParsedLog whole = ParseLog(bytes + tail);
    std::vector<std::size_t> offsets;
    std::size_t files = 0;
    // ForEach hands the entries to the callback one at a time and returns the damage at the end,
    // where ParseLog collects both in one result.
    const std::optional<LogDamage> damage =
        LogFile::Open(dir / "log.QS", LogLinks::Refused).ForEach([&](const LogEntry& e) {
          offsets.push_back(e.offset);
          // The summed name lengths show whether names came through at full length without storing
          // thousands of them.
          if (const auto* f = std::get_if<FileRecord>(&e.record)) files += f->fileName.size();
          return true;
        });
    ASSERT_EQ(offsets.size(), whole.entries.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) ASSERT_EQ(offsets[i], whole.entries[i].offset) << i;
    std::size_t wholeFiles = 0;
    for (const LogEntry& e : whole.entries)
      if (const auto* f = std::get_if<FileRecord>(&e.record)) wholeFiles += f->fileName.size();
    EXPECT_EQ(files, wholeFiles);
    // Both must agree on whether there is damage before either value is read below.
    ASSERT_EQ(damage.has_value(), whole.damage.has_value());
    if (damage) {
      EXPECT_EQ(damage->offset, whole.damage->offset);
      EXPECT_EQ(damage->description, whole.damage->description);
    }
  }
}

}  // namespace
}  // namespace quill
