// The log's printed forms: the text at a glance, one TSV row per entry, the
// dates, and no name that could drive the terminal.
#include "run/log_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ole_date.h"
#include "support/log_builder.h"

namespace quill::logview {
namespace {

using quill::testing::DoneFolder;
using quill::testing::DoneRun;
using quill::testing::Entry;
using quill::testing::File;
using quill::testing::OneRunLog;
using quill::testing::StartEntry;

// The whole text is compared, so spacing, column widths and line order are all pinned. The second
// folder covers the opposite cases to the first: no options, an error status and all totals zero.
TEST(FormatText, ShowsRunsFoldersAndEntriesAtAGlance) {
  const std::string expected =
      "Log /p/2026／12／20.QS\n"
      "\n"
      "Run 1, started 2026-12-20 08:15:02  done: プログラムレベルは正常終了しました\n"
      "  files examined 3 (360 bytes), deleted 1 (120 bytes); subfolders found 1, removed 1\n"
      "  Folder /tmp/work  [subfolder files, delete subfolders]  done: "
      "フォルダレベルは正常終了しました\n"
      "    files examined 3, deleted 1; subfolders found 1, removed 1\n"
      "    file       deleted     /tmp/work/a.tmp  120 bytes  2026-12-01 10:00:00  削除しました\n"
      "    file       protected   /tmp/work/sub/setup.exe  120 bytes  2026-12-01 10:00:00  "
      "ファイル名が非削除指定されています\n"
      "    subfolder  kept        /tmp/work/sub  サブオブジェクトが存在しています\n"
      "  Folder /gone  [no options]  error: ﾌｫﾙﾀﾞを発見できません\n"
      "    files examined 0, deleted 0; subfolders found 0, removed 0\n";
  EXPECT_EQ(FormatText("/p/2026／12／20.QS", ParseLog(OneRunLog())), expected);
}

TEST(FormatText, MarksUnfinishedRunsAndTheDamage) {
  const std::string whole =
      StartEntry() + Entry(File("/w", "x", kStatusDone, "削除しました", "/w"));
  // Nine bytes keep the kind byte and the eight-byte date of the run record, going by the layout
  // in log_bytes_test.cpp, so the cut falls just before the first count.
  const std::string bytes = whole + Entry(DoneRun()).substr(0, 9);
  const std::string text = FormatText("f.QS", ParseLog(bytes));
  // The start entry alone is enough to open run 1, and the folder heading comes from the file
  // entry, since no folder record was written.
  EXPECT_NE(text.find("Run 1  not finished: no closing record"), std::string::npos) << text;
  EXPECT_NE(text.find("  Folder /w  not finished"), std::string::npos) << text;
  EXPECT_NE(text.find("    file       deleted     /w/x"), std::string::npos) << text;
  // The reported offset is where the cut record begins, which is the length of the whole entries
  // before it, not the point where the bytes run out.
  EXPECT_NE(text.find("DAMAGED at byte " + std::to_string(whole.size()) + ": run record is cut short"),
            std::string::npos)
      << text;
  // An empty log counts as neither damaged nor unfinished.
  EXPECT_EQ(FormatText("f.QS", ParseLog("")), "Log f.QS\nNo runs recorded.\n");
}

TEST(FormatTsv, OneRowPerEntryInFileOrder) {
  const std::string expected =
      "run\toffset\tkind\tfolder\tpath\tstatus\tmessage\tsize\tmodified\toptions\t"
      "files_examined\tfiles_deleted\tbytes_examined\tbytes_deleted\tfolders_found\t"
      "folders_removed\tstarted\n"
      "1\t0\tstart\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"
      "1\t1\tfile\t/tmp/work\t/tmp/work/a.tmp\t1\t削除しました\t120\t2026-12-01 10:00:00"
      "\t\t\t\t\t\t\t\t\n";
  const std::string tsv = FormatTsv(ParseLog(OneRunLog()));
  // Only the header and first two rows are compared here. The start entry is one byte long, so the
  // file entry after it has offset 1.
  EXPECT_EQ(tsv.substr(0, expected.size()), expected);
  // start, three entries, two folders, the run
  EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), 1 + 7);
  // Folder rows leave both byte columns and the start date empty; the run row below fills them
  // with 360, 120 and its date.
  EXPECT_NE(tsv.find("\tfolder\t/tmp/work\t\t1\tフォルダレベルは正常終了しました\t\t\t"
                     "subfolder_files,delete_subfolders\t3\t1\t\t\t1\t1\t\n"),
            std::string::npos)
      << tsv;
  EXPECT_NE(tsv.find("\trun\t\t\t1\tプログラムレベルは正常終了しました\t\t\t\t3\t1\t360\t120\t1\t1\t"
                     "2026-12-20 08:15:02\n"),
            std::string::npos)
      << tsv;
}

// A name with CSI (U+009B) and a right-to-left override (U+202E) reaches
// neither form raw: each is shown byte by byte as \xNN.
TEST(FormatText, ShowsNoNameThatCouldDriveTheTerminal) {
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, \x9b
  // would swallow the 2 and \xae the f.
  const std::string name = "a\xc2\x9b" "2J\xe2\x80\xae" "fdp.exe";
  const ParsedLog log = ParseLog(StartEntry() + Entry(File("/tmp/work", name, kStatusDone, "削除しました")) +
                                 Entry(DoneFolder("/tmp/work")) + Entry(DoneRun()));
  for (const std::string& shown : {FormatText("f.QS", log), FormatTsv(log)}) {
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xe2\x80\xae"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/tmp/work/a\\xC2\\x9B2J\\xE2\\x80\\xAEfdp.exe"), std::string::npos) << shown;
  }
}

TEST(FormatDate, ShowsDatesNoClockGivesAsInvalid) {
  EXPECT_EQ(FormatDate(OleDateFromLocal({2026, 3, 5, 23, 59, 59})), "2026-03-05 23:59:59");
  // Zero is a real date, the OLE epoch, and must not be shown as missing or invalid.
  EXPECT_EQ(FormatDate(0), "1899-12-30 00:00:00");
  // rfind with position 0 tests for a prefix, leaving whatever follows "invalid date" open.
  EXPECT_EQ(FormatDate(1e300).rfind("invalid date", 0), 0u);
  EXPECT_EQ(FormatDate(std::nan("")).rfind("invalid date", 0), 0u);
}

}  // namespace
}  // namespace quill::logview
