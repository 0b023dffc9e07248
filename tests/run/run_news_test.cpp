// Reading a finished run back from its log for the notification.
#include "run/run_news.h"

#include <gtest/gtest.h>

#include "platform/ole_date.h"

namespace quill::testing {
namespace {

// The history view finds a run by the day of the log it wrote: the day the
// log was opened, just after midnight for a run that began before it.
TEST(RunNews, NamesTheDayOfItsLog) {
  EXPECT_EQ(LogDay(OleDateFromLocal({2026, 12, 19, 23, 59, 59})), "2026-12-19");
  EXPECT_EQ(LogDay(OleDateFromLocal({2026, 12, 20, 0, 0, 1})), "2026-12-20");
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
