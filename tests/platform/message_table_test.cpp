// The message table: every message has its English text with the same
// placeholders, keeps the Japanese text that logs and stores hold, and is
// rendered with its arguments and data in either language.
#include "platform/message.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/named_row.h"

namespace quill {

// Stands outside the unnamed namespace so that GoogleTest finds it through the namespace of
// MessageRow. Argument-dependent lookup does not search an unnamed namespace nested in it, and
// GoogleTest would fall back to its own way of printing the row.
void PrintTo(const MessageRow& row, std::ostream* os) { *os << row.name; }

namespace {

// The Japanese texts as the logs, the store and the boxes have always shown
// them; a change here is a change of what users and stored files see.
const std::map<MessageId, std::string> kJapanese = {
    {MessageId::IndexOutOfRange, "インデックスが有効範囲にありません。"},
    {MessageId::InvalidCall, "プロシージャの呼び出し、または引数が不正です。"},
    {MessageId::Overflow, "オーバーフローしました。"},
    {MessageId::ReadPastEnd, "ファイルの終わりを超えて読み込もうとしました。"},
    {MessageId::TextTooLong, "文字列が長すぎます（%1 バイト、上限 65535 バイト）。"},
    {MessageId::NotRegularFile, "「%1」は通常のファイルではないため開けません。リンク、フォルダ、パイプなどを取り除いてから、もう一度実行してください。"},
    {MessageId::LockTimedOut, "「%1」を別のプログラムが %2 秒以上使用しているため、使えませんでした。"},
    {MessageId::LockOfOtherUser, "「%1」は他のユーザーのファイルのため使えません。取り除いてから、もう一度実行してください。"},
    {MessageId::LockWaiting, "「%1」を別のプログラムが使用しています。終わるのを待っています（最長 %2 秒）。"},
    {MessageId::SettingsUnusable, "設定ファイル「%1」を使用できません。"},
    {MessageId::FolderNotCreated, "フォルダ「%1」を作成できません: %2"},
    {MessageId::OutOfMemory, "メモリが不足しています。"},
    {MessageId::DamagedCodeFile, "「%1」が壊れているため、Ver2.10 の形式に変換できません。このファイルを別の場所へ移すか名前を変えてから、もう一度起動してください。登録されていたフォルダは、そのあと設定し直してください。"},
    {MessageId::NotDeleted, "「%1」を削除できませんでした。"},
    {MessageId::LogTooLarge, "「%1」は %2 を超えるため読みません。"},
    {MessageId::ProgramFolderRefused, "「%1」はプログラムのフォルダに使えません: %2"},
    {MessageId::LinkOfOtherUser, "他のユーザーのリンクです"},
    {MessageId::NoFolder, "フォルダではありません"},
    {MessageId::FolderOfOtherUser, "他のユーザーのフォルダです"},
    {MessageId::FolderOthersMayWrite, "他のユーザーも書き込めるフォルダです"},
    {MessageId::FolderPathRefused, "「%1」を信頼できないため、このフォルダは処理しません: %2"},
    {MessageId::UnsafeTransition, "持ち主（uid %1）が、手前の「%2」の持ち主（uid %3）と違います"},
    {MessageId::CodeRefused, "このコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。"},
    {MessageId::RootFolder, "ルートにファイルを置いてのでの実行はできません。"},
    {MessageId::NewerVersionRan, "すでに新しいQuillsweepが実行されたことをバージョン情報が示しています。新しいQuillsweep付属のプログラムをお使いください。"},
    {MessageId::Welcome, "新規ご利用ありがとうございます。末永く使ってくださいませ。"},
    {MessageId::VersionDamaged, "バージョン情報が壊れています。起動できません。"},
    {MessageId::RunStopped, "実行を中止します。"},
    {MessageId::UpgradeStepA, "1.65 --> 2.00 完了"},
    {MessageId::UpgradeOldLogs, "Quillsweept が Ver2.10 になる際にログの形式が変更されたため、正常に読み込めません。エラーになる可能性もあるので削除します。"},
    {MessageId::UpgradeStepB, "2.00 --> 2.10 完了"},
    {MessageId::UpgradeVersions, "Ver %1 --> %2"},
    {MessageId::UpgradeQuestion, "コンパイルを開始してよろしいですか。"},
    {MessageId::UpgradeDone, "コンパイルは完了しました。いままで Version %1 のご利用ありがとうございました。m(_ _)m"},
    {MessageId::PredecessorDamaged, "バージョン情報が壊れています。Ombrevaneの情報を受け継ぐことはできません。"},
    {MessageId::SplitQuestion, "拙作のOmbrevaneのご使用ありがとうございます。本シリーズはV2.00になるにあたって、２つのソフトへと分割されましたので、設定を分割しなければなりません。分離するとバージョンを書き換えなくてもOmbrevaneは使用できなくなります。\r\n\r\nまた、分離後にコンパイルも自動で行います。\r\n\r\n\r\n分離 & コンパイルを開始してよろしいですか？"},
    {MessageId::SplitStopped, "実行を中止しました。"},
    {MessageId::MigrationStep130, "Ombrevane  1.30 --> 1.40 完了"},
    {MessageId::MigrationStep140, "Ombrevane  1.40 --> 1.52 完了"},
    {MessageId::DelListQuestion, "Ver1.60 になる際にログの形式が大幅に変更されたため、DelList.txtが使用されることは今後ありません。あっても特別に役に立つわけではないので、削除してもよろしいですか？\r\n\r\n｢ＯＫ｣を押すと、DelList.txt を削除します。"},
    {MessageId::MigrationStep152, "Ombrevane  1.52 --> 1.60 完了"},
    {MessageId::MigrationStep161, "Ver1.61 までの Ombrevane では、日付指定のルーチンが超バグもんでした m(_ _)m　このため、皆様の設定では正しく動くとヤバい場合があるかもしれませんので、一度「参照」などでご確認ください。\r\n\r\nOmbrevane  1.60 --> 1.65 完了"},
    {MessageId::SplitStarts, "これより分離を開始します。"},
    {MessageId::RecycleBinLeftOut, "Ombrevaneでごみ箱のクリアが設定されていますが、Quillsweepでは安全対策のために全てのファイルを削除することはできません。Halloquistではその機能を備えていません。ごみ箱の定期削除する場合にはその手のツールをお使いいただくようお願いします。"},
    {MessageId::MigrationOldLogs, "Quillsweep&Halloquistt が Ver2.00 になる際にログの形式が変更されたため、各ソフトで読み込めません。エラーになる可能性もあるので削除します。"},
    {MessageId::SplitDone, "分離は完了しました。このあと各ソフトのコンパイラが起動します。"},
    {MessageId::RunDone, "プログラムレベルは正常終了しました"},
    {MessageId::FolderMissing, "ﾌｫﾙﾀﾞを発見できません"},
    {MessageId::NoProgramCode, "ﾌﾟﾛｸﾞﾗﾑｺｰﾄﾞを発見できません"},
    {MessageId::NothingSelected, "処理は正常終了しました"},
    {MessageId::FolderDone, "フォルダレベルは正常終了しました"},
    {MessageId::FileDeleted, "削除しました"},
    {MessageId::FileTrashed, "ごみ箱に移動しました"},
    {MessageId::FileInUse, "ファイルは使用中でした"},
    {MessageId::FileProtected, "ファイル名が非削除指定されています"},
    {MessageId::SubfolderRemoved, "削除されました"},
    {MessageId::SubfolderNotEmpty, "サブオブジェクトが存在しています"},
    {MessageId::OutsideFolder, "フォルダの外を指すため削除しません"},
    {MessageId::MountPoint, "マウントポイントのため削除しません"},
    {MessageId::RecordTooLong, "パスが長すぎて記録できないため削除しません"},
    {MessageId::EntryImmutable, "変更不可の属性（chattr +i）が付いています"},
    {MessageId::EntryAppendOnly, "追記のみの属性（chattr +a）が付いています"},
    {MessageId::FolderImmutable, "フォルダ「%1」に変更不可の属性（chattr +i）が付いています"},
    {MessageId::FolderAppendOnly, "フォルダ「%1」に追記のみの属性（chattr +a）が付いています"},
    {MessageId::FolderNotWritable, "フォルダ「%1」に書き込む権限がありません"},
    {MessageId::ReadOnlyFileSystem, "読み取り専用のファイルシステムにあります"},
    {MessageId::StickyFolder, "フォルダ「%1」はスティッキービット付きで、フォルダもこの項目もほかのユーザーのものです"},
    {MessageId::TrashFailed, "ごみ箱に移動できませんでした（%1）"},
    {MessageId::TrashMissing, "このファイルシステムに使えるごみ箱がありません"},
    {MessageId::TrashIsLink, "%1 がシンボリックリンクです"},
    {MessageId::TrashNotFolder, "%1 がフォルダではありません"},
    {MessageId::TrashNotOwned, "%1 は別のユーザーのものです"},
    {MessageId::TrashOpenToOthers, "%1 は他のユーザーも書き込めます"},
    {MessageId::TrashNotWritable, "%1 に書き込めません: %2"},
    {MessageId::TrashHoldsFile, "ファイルはごみ箱の中にあります"},
    {MessageId::TrashNoFreeName, "ごみ箱に空いている名前がありません"},
    {MessageId::FileRestored, "ごみ箱から元に戻しました"},
    {MessageId::RestoreKept, "ごみ箱に残しました（%1）"},
    {MessageId::RestoreFolderDone, "フォルダの復元は終了しました"},
    {MessageId::RestoreRunDone, "ごみ箱からの復元は終了しました"},
    {MessageId::RestorePlaceTaken, "元の場所に別のファイルがあります"},
    {MessageId::RestoreParentMissing, "元のフォルダ「%1」がありません"},
    {MessageId::RestoreParentLink, "元のフォルダ「%1」までの途中にリンクがあります"},
    {MessageId::RestoreParentMount, "元のフォルダ「%1」は別のマウントにあります"},
    {MessageId::RestoreNotInTrash, "ごみ箱にありません（元に戻したか、ごみ箱を空にしました）"},
    {MessageId::RestoreEntryChanged, "ごみ箱の同じ名前の項目は、この実行が移したファイルではありません"},
    {MessageId::RestoreTrashedTwice, "この実行中に同じ名前のファイルが何度もごみ箱に移されたため、どれか決められません"},
    {MessageId::RestoreTrashRefused, "ごみ箱を使えません: %1"},
    {MessageId::RestoreWouldPutBack, "元に戻します"},
    {MessageId::RestoreWouldKeep, "ごみ箱に残ります（%1）"},
    {MessageId::RestoreAsk, "実行 %1 でごみ箱に移したファイルのうち %2 件を元の場所に戻します。よろしいですか？"},
    {MessageId::RestoreNothing, "元の場所に戻せるファイルはありません。"},
    {MessageId::RestoreResult, "%1 件を元の場所に戻しました。%2 件はごみ箱に残っています。"},
    {MessageId::PhaseWaiting, "待機中"},
    {MessageId::PhaseChecking, "検査中  -"},
    {MessageId::PhaseSearching, "検索中  -"},
    {MessageId::PhaseRunning, "処理中  -"},
    {MessageId::PhaseDeleting, "削除中  -"},
    {MessageId::Countdown, "処理開始まであと %1 秒"},
    {MessageId::LockInUse, "%1 は使用中です（最長 %2 秒）"},
    {MessageId::WindowOutOfMemory, "メモリが不足しているため、ウィンドウを開けませんでした。Quillrun --no-window ならウィンドウなしで実行できます。"},
    {MessageId::RunEnded, "Quillsweep: 処理が終わりました"},
    {MessageId::FilesFreed, "解放したファイル: %1 件（%2）"},
    {MessageId::FilesTrashed, "ごみ箱に移動したファイル: %1 件（%2、元に戻せます）"},
    {MessageId::FilesProtected, "保護されたファイル: %1 件"},
    {MessageId::FoldersWithErrors, "エラーのあったフォルダ: %1 件"},
    {MessageId::ErrorCount, "エラー: %1 件"},
    {MessageId::ShowHistory, "履歴を表示"},
    {MessageId::RestoreAction, "元に戻す"},
    {MessageId::SizeInBytes, "%1 バイト"},
    {MessageId::PickFolder, "フォルダを選択してください"},
    {MessageId::CodeListUnreadable, "Code.lst を読めませんでした。"},
    {MessageId::CodeListDamagedShown, "Code.lst は途中から壊れています。壊れた箇所より前のフォルダだけを表示します。修復するまで、フォルダの追加・削除・保存はできません。"},
    {MessageId::CodeListDamagedRefused, "Code.lst が壊れているため、変更できません。必要なプログラムをｺﾋﾟｰしてから Code.lst を別の場所に移すか、バックアップから戻して、もう一度起動してください。"},
    {MessageId::CodeUnreadable, "原因不明のエラーが発生しました。コードは取得できませんでした。"},
    {MessageId::FolderNotThere, "このフォルダは現在存在しません。設定は無意味です。確認してください。"},
    {MessageId::FolderRefused, "そのフォルダには設定できません。"},
    {MessageId::CodeFileNotUpdated, "コードファイルを更新できませんでした。"},
    {MessageId::SubfolderFilesWarning, "全てのサブフォルダのファイルが削除対象になります。サブフォルダにシステムに必要な削除該当ファイルがないか、必ず確認してください。"},
    {MessageId::DeleteSubfoldersWarning, "全てのサブフォルダ自体が削除対象になります。メインフォルダは削除しません。サブフォルダが削除しても安全なものかどうか、必ず確認してください。"},
    {MessageId::IgnoreUserWarning, "ユーザーが設定した全てのファイル削除制限を外します。設定した削除禁止ファイル名は無効になります。特に必要のない場合は外さないでください。"},
    {MessageId::IgnoreSystemWarning, "システムが設定した全てのファイル削除制限を解除します。既定の削除禁止ファイル名も削除可能になります。特に必要のない場合は外さないでください。"},
    {MessageId::AreYouSure, "よろしいですか？"},
    {MessageId::WriteCode, "コードを書いてください。"},
    {MessageId::RewriteCode, "コードを書き直してください。"},
    {MessageId::RestoreQuestion, "コードを『フォルダリストから選択時』に全て戻します。よろしいですか？"},
    {MessageId::RestoreReminder, "キャンセルを有効にするために、保存を忘れないようにしてください。"},
    {MessageId::PreviewBadText, "文字列が不正です。ファイルを抽出できませんでした。"},
    {MessageId::PreviewNothing, "該当ファイルはありませんが、処理は正常に実行されました。"},
    {MessageId::PreviewCount, "%1個のファイルが列挙されています。"},
    {MessageId::EnterProtectedName, "削除を禁止するファイル名を指定してください。"},
    {MessageId::RemoveProtectedName, "削除不可ファイル名を削除してよろしいですか？"},
    {MessageId::SettingsNotSaved, "設定を保存できませんでした。"},
};

// The placeholders a text uses, %1 .. %9.
std::multiset<char> Placeholders(std::string_view text) {
  // Holds the digit of each placeholder, once per occurrence. The callers that compare two texts
  // reduce it to a set first.
  std::multiset<char> found;
  // Written as i + 1 < size so that an empty text ends the loop at once; size() - 1 would wrap
  // around to a huge number. After a match i moves on to the digit: "Ver %1 --> %2" adds '1' at
  // the '%' in position 4, goes on from position 6 and then adds '2'. A lone '%' and "%0" are
  // passed over, and "%10" counts as %1 followed by a 0. Looking at single bytes is correct for
  // Japanese UTF-8 too, because '%' and the digits do not occur inside a multibyte character.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text[++i]);
  return found;
}

// One test per row of kMessageTable, so a failure names the message concerned and the other rows
// still run.
class EveryMessage : public ::testing::TestWithParam<MessageRow> {};

// Guards a translation against losing or inventing an argument: a Japanese text with %1 and %2
// beside an English one with only %1 fails, since the reader of the English would not see the
// second value.
TEST_P(EveryMessage, HasAnEnglishTextWithTheSamePlaceholders) {
  const MessageRow& row = GetParam();
  // Checked on its own, because two texts without placeholders would agree below even if the
  // English one were missing.
  EXPECT_FALSE(row.english.empty());
  const std::multiset<char> japanese = Placeholders(row.japanese), english = Placeholders(row.english);
  // Compared as sets, since word order differs between the languages: the English text may name %2
  // before %1, or use one of them twice.
  EXPECT_EQ(std::set<char>(japanese.begin(), japanese.end()), std::set<char>(english.begin(), english.end()))
      << row.japanese << "\n" << row.english;
  // Numbered from 1 without a gap, so every argument has its place.
  char expected = '1';
  // A set runs in ascending order, so the digits must match 1, 2, 3 and so on. With {1, 3} the 3
  // meets an expected 2 and fails; a text without placeholders passes with no comparison. Checking
  // the Japanese is enough, as the English was just held to the same set.
  for (char p : std::set<char>(japanese.begin(), japanese.end())) EXPECT_EQ(p, expected++) << row.japanese;
}

// Compares the table with the separate copy in kJapanese, so a changed wording has to be changed
// in both places and cannot slip through as a typing error.
TEST_P(EveryMessage, KeepsItsJapaneseText) {
  const MessageRow& row = GetParam();
  const auto known = kJapanese.find(row.id);
  // An ASSERT and not an EXPECT, because the next line reads through the iterator, which is not
  // allowed at the end of the map.
  ASSERT_NE(known, kJapanese.end()) << "a new message needs its Japanese text in kJapanese";
  // An exact comparison of bytes: half-width kana, the doubled space before a dash, full-width
  // brackets and \r\n all count as part of the text.
  EXPECT_EQ(row.japanese, known->second);
}

// The row's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there and refuses duplicates, so the names in kMessageTable must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, EveryMessage, ::testing::ValuesIn(kMessageTable),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored text names its message exactly once: readers of the log tell
// messages apart by it.
TEST(MessageTable, AStoredTextNamesOneMessage) {
  // Holds views, not copies; the table they point into outlives the test.
  std::set<std::string_view> seen;
  // insert reports false for a text that is already there, so the name printed is that of the
  // second message with the same wording. Two messages with one text could not be told apart when
  // a log is read back.
  for (const MessageRow& row : kMessageTable) EXPECT_TRUE(seen.insert(row.japanese).second) << row.name;
  EXPECT_EQ(StoredMessageId("ごみ箱に移動しました"), MessageId::FileTrashed);
  EXPECT_EQ(StoredMessageId("削除しました"), MessageId::FileDeleted);
  // The whole text must match: one trailing space is enough for no message to be found, and near
  // matches are not guessed.
  EXPECT_EQ(StoredMessageId("削除しました "), std::nullopt);
  // Text from the system, such as an error description, belongs to no message and must yield
  // nothing instead of some default.
  EXPECT_EQ(StoredMessageId("Permission denied"), std::nullopt);
  // A message with arguments is never a whole stored text.
  EXPECT_EQ(StoredMessageId(StoredText(MessageId::NotDeleted)), std::nullopt);
}

// A message together with its full expected text in both languages.
struct RenderedRow : quilltest::NamedRow {
  // Built once when the rows are registered, and then rendered in both languages: the language is
  // chosen at rendering and not when the message is made.
  Message message;
  // Japanese first and English second, the order in which the rows below list them.
  std::string japanese, english;
};

class Rendered : public ::testing::TestWithParam<RenderedRow> {};

// Both texts come from the same message object, so paths, numbers and line breaks have to be equal
// in the two and only the wording may differ.
TEST_P(Rendered, InEitherLanguageWithItsData) {
  // This is the form whose wording the logs and stores hold, so a difference here also concerns
  // stored files.
  EXPECT_EQ(GetParam().message.Japanese(), GetParam().japanese);
  // Parts made with Data have no translation and must come out of the English rendering unchanged.
  EXPECT_EQ(GetParam().message.In(Language::English), GetParam().english);
}

// Paragraphs puts \r\n\r\n between its parts, Lines puts \r\n. An argument is not searched for
// placeholders again, so the %1 in "日記%1.txt" stays as it is. A message used as an argument is
// rendered in the language of the outer one. Data passes through byte by byte: \xff is not valid
// UTF-8 and is kept. That escape ends at the '.'; a hex digit straight after it would be read as
// part of it. The number 70000 fills %1 in plain digits, while 65535 belongs to the text itself.
// An empty message renders as an empty string.
INSTANTIATE_TEST_SUITE_P(
    Messages, Rendered,
    ::testing::Values(
        RenderedRow{{"Plain"}, Message(MessageId::RunStopped), "実行を中止します。", "The run is stopped."},
        RenderedRow{{"ParagraphsKeepTheirData"},
                    Paragraphs({Message::Data("GetFle 1"), Message(MessageId::CodeRefused)}),
                    "GetFle 1\r\n\r\nこのコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。",
                    "GetFle 1\r\n\r\nThis code cannot be parsed. Please correct it. If the cause is unclear, please "
                    "contact the author."},
        RenderedRow{{"DataThatIsNoUtf8KeepsItsBytes"},
                    Paragraphs({Message::Data("a\xff.tmp"), Message(MessageId::RemoveProtectedName)}),
                    "a\xff.tmp\r\n\r\n削除不可ファイル名を削除してよろしいですか？",
                    "a\xff.tmp\r\n\r\nRemove this protected name?"},
        RenderedRow{{"AnArgumentHoldingAPlaceholderStays"},
                    Lines({Message(MessageId::NotDeleted, "/home/u/日記%1.txt"), Message::Data("Permission denied")}),
                    "「/home/u/日記%1.txt」を削除できませんでした。\r\nPermission denied",
                    "Could not delete \"/home/u/日記%1.txt\".\r\nPermission denied"},
        RenderedRow{{"TwoArguments"},
                    Message(MessageId::FolderNotCreated, "/x/y", "No space left on device"),
                    "フォルダ「/x/y」を作成できません: No space left on device",
                    "The folder \"/x/y\" cannot be created: No space left on device"},
        RenderedRow{{"AMessageAsArgument"},
                    Message(MessageId::TrashFailed, Message(MessageId::TrashIsLink, "/t/.Trash-0")),
                    "ごみ箱に移動できませんでした（/t/.Trash-0 がシンボリックリンクです）",
                    "Could not move it to the trash (/t/.Trash-0 is a symbolic link)"},
        RenderedRow{{"ANumber"}, Message(MessageId::TextTooLong, std::size_t{70000}),
                    "文字列が長すぎます（70000 バイト、上限 65535 バイト）。",
                    "The text is too long (70000 bytes, at most 65535 bytes)."},
        RenderedRow{{"VersionsAndAQuestion"},
                    Paragraphs({Message(MessageId::UpgradeVersions, "1.66", "2.10"), Message(MessageId::UpgradeQuestion)}),
                    "Ver 1.66 --> 2.10\r\n\r\nコンパイルを開始してよろしいですか。",
                    "Ver 1.66 --> 2.10\r\n\r\nStart the compilation?"},
        RenderedRow{{"Empty"}, Message(), "", ""}),
    quilltest::RowName());

// The id tells what kind of message a composed one is, without comparing texts.
TEST(MessageId, IsTheFirstPartsId) {
  EXPECT_EQ(Message(MessageId::Welcome).id(), MessageId::Welcome);
  // Appending data must not hide the id, so a message with details added is still recognised as
  // Welcome.
  EXPECT_EQ((Message(MessageId::Welcome) + Message::Data("x")).id(), MessageId::Welcome);
  // Plain data stands for no table entry. The id is therefore optional, and a caller has to expect
  // nullopt.
  EXPECT_EQ(Message::Data("x").id(), std::nullopt);
  // A message without parts has no first part to ask, and gives nullopt like plain data.
  EXPECT_EQ(Message().id(), std::nullopt);
}

}  // namespace
}  // namespace quill
