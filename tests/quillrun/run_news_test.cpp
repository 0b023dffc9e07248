// Reading a finished run back from its log for the notification.
#include "quillrun/run_news.h"

#include <gtest/gtest.h>

#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "support/temp_dir.h"
#include "tools/log_builder.h"

namespace quill::testing {
namespace {

// A run of one deleted file (120 bytes) that began at start, in the log named for logDay.
void LogRunOn(const std::string& dir, double start, double logDay) {
  RunRecord run = DoneRun();
  run.startTime = start;
  WriteFile(JoinPath(dir, LogFileName(logDay)),
            StartEntry() + Entry(File("/tmp/work", "a.tmp", kStatusDone, "削除しました")) +
                Entry(DoneFolder("/tmp/work")) + Entry(run));
}

TEST(RunNews, FindsTheRunByItsStartInTheLogOfItsDayOrOfTheNextAfterMidnight) {
  TempDir dir;
  const double lateEvening = OleDateFromLocal({2026, 12, 19, 23, 59, 59});
  const double afterMidnight = OleDateFromLocal({2026, 12, 20, 0, 0, 1});
  LogRunOn(dir.path(), lateEvening, afterMidnight);  // the log was opened two seconds later
  RunRecord run;
  run.startTime = lateEvening;
  const auto news = ReadRunNews(dir.path(), run);
  ASSERT_TRUE(news.has_value());
  EXPECT_EQ(news->day, "2026-12-20");
  EXPECT_EQ(news->tally.filesDeleted, 1);
  EXPECT_EQ(news->tally.bytesFreed, 120);
  EXPECT_EQ(NotificationBody(news->tally).Japanese(), "解放したファイル: 1 件（120 バイト）\n保護されたファイル: 0 件");

  run.startTime = lateEvening - 0.5;  // a run no log holds
  EXPECT_FALSE(ReadRunNews(dir.path(), run).has_value());
}

// What went to the trash is not freed: it is told apart, with its bytes, as recoverable.
TEST(RunNews, SaysWhatWentToTheTrashApartFromWhatWasFreedAndWhereErrorsWere) {
  LogTally t;
  t.filesDeleted = 1;
  t.bytesFreed = 5 * 1024 * 1024 + 300 * 1024;
  t.filesTrashed = 2;
  t.bytesTrashed = 300 * 1024;
  t.filesProtected = 1;
  t.errors = 2;
  t.foldersWithErrors = 1;
  EXPECT_TRUE(WorthNotifying(t));
  EXPECT_EQ(NotificationBody(t).Japanese(),
            "解放したファイル: 1 件（5.3 MB）\nごみ箱に移動したファイル: 2 件（300 KB、元に戻せます）\n"
            "保護されたファイル: 1 件\nエラーのあったフォルダ: 1 件");
  EXPECT_EQ(NotificationBody(t).In(Language::English),
            "Files freed: 1 (5.3 MB)\nFiles moved to the trash: 2 (300 KB, recoverable)\nProtected files: 1\n"
            "Folders with errors: 1");
  EXPECT_FALSE(WorthNotifying(LogTally{.filesProtected = 4}));
  EXPECT_TRUE(WorthNotifying(LogTally{.filesTrashed = 1, .bytesTrashed = 10}));
  EXPECT_EQ(NotificationBody(LogTally{.filesTrashed = 1, .bytesTrashed = 10}).Japanese(),
            "解放したファイル: 0 件（0 バイト）\nごみ箱に移動したファイル: 1 件（10 バイト、元に戻せます）\n"
            "保護されたファイル: 0 件");
}

}  // namespace
}  // namespace quill::testing
