/*
 * Turns one macro list into the id enum, the row count and a compile-time table, so that the id,
 * the position and both texts of a message come from the same row. A caller holds a MessageId;
 * MessageText finds its row by position through RowOf and gives the text in the language asked
 * for, with the placeholders still in it for Message to fill. StoredMessageId goes the other way,
 * from a stored Japanese text to its id. Nothing here changes at run time. The order of the rows
 * matters, since the ids and the table both follow it.
 */
#pragma once
// Every message a user can read, defined once. Each row of QUILL_MESSAGES is
// X(Name, "Japanese", "English"): the id MessageId::Name and its text in both
// languages. %1 .. %9 stand for the message's arguments, in either order;
// both texts use the same ones. The Japanese text is what the log and the
// store hold, byte for byte; English is how a window or a terminal shows it
// when English is chosen. Adding a message is one row here.
//
// Captions of the windows (buttons, labels, titles) are not messages: they
// stay in the Qt catalogues of gui/, quillrun/ and quillconf/.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/language.h"

// clang-format off
#define QUILL_MESSAGES(X)                                                                                      \
  /* ---- errors of the core (QuillError) ---- */                                                              \
  X(IndexOutOfRange, "インデックスが有効範囲にありません。", "The index is out of range.")                          \
  X(InvalidCall, "プロシージャの呼び出し、または引数が不正です。", "Invalid procedure call or argument.")              \
  X(Overflow, "オーバーフローしました。", "Overflow.")                                                             \
  X(ReadPastEnd, "ファイルの終わりを超えて読み込もうとしました。", "Tried to read past the end of the file.")          \
  X(TextTooLong, "文字列が長すぎます（%1 バイト、上限 65535 バイト）。",                                             \
    "The text is too long (%1 bytes, at most 65535 bytes).")                                                   \
  X(NotRegularFile,                                                                                            \
    "「%1」は通常のファイルではないため開けません。リンク、フォルダ、パイプなどを取り除いてから、もう一度実行してください。",     \
    "\"%1\" is not a regular file and cannot be opened. Remove the link, folder or pipe in its place and run "  \
    "the program again.")                                                                                      \
  X(LockTimedOut,                                                                                              \
    "「%1」を別のプログラムが %2 秒以上使用しているため、使えませんでした。",                                          \
    "\"%1\" has been in use by another program for more than %2 s and could not be used.")                      \
  X(LockOfOtherUser,                                                                                           \
    "「%1」は他のユーザーのファイルのため使えません。取り除いてから、もう一度実行してください。",                          \
    "\"%1\" belongs to another user and cannot be used. Remove it and run the program again.")                  \
  X(LockWaiting, "「%1」を別のプログラムが使用しています。終わるのを待っています（最長 %2 秒）。",                        \
    "Another program is using \"%1\"; waiting for it to finish (at most %2 s).")                               \
  X(SettingsUnusable, "設定ファイル「%1」を使用できません。", "The settings file \"%1\" cannot be used.")             \
  X(FolderNotCreated, "フォルダ「%1」を作成できません: %2", "The folder \"%1\" cannot be created: %2")                \
  X(OutOfMemory, "メモリが不足しています。", "Out of memory.")                                                       \
  X(DamagedCodeFile,                                                                                           \
    "「%1」が壊れているため、Ver2.10 の形式に変換できません。このファイルを別の場所へ移すか名前を変えてから、"          \
    "もう一度起動してください。登録されていたフォルダは、そのあと設定し直してください。",                                  \
    "\"%1\" is damaged and cannot be converted to the form of version 2.10. Move or rename the file and start " \
    "the program again; then set up its folders anew.")                                                        \
  X(NotDeleted, "「%1」を削除できませんでした。", "Could not delete \"%1\".")                                        \
  X(LogTooLarge, "「%1」は %2 を超えるため読みません。", "\"%1\" is larger than %2 and is not read.")        \
  X(ProgramFolderRefused, "「%1」はプログラムのフォルダに使えません: %2", "\"%1\" cannot be the program folder: %2")     \
  X(LinkOfOtherUser, "他のユーザーのリンクです", "it is a link of another user")                                    \
  X(NoFolder, "フォルダではありません", "it is not a folder")                                                      \
  X(FolderOfOtherUser, "他のユーザーのフォルダです", "it is a folder of another user")                               \
  X(FolderOthersMayWrite, "他のユーザーも書き込めるフォルダです", "other users may write to it")                       \
  X(FolderPathRefused, "「%1」を信頼できないため、このフォルダは処理しません: %2",                                   \
    "This folder is not processed: \"%1\" on its path cannot be trusted: %2")                                   \
  X(UnsafeTransition, "持ち主（uid %1）が、手前の「%2」の持ち主（uid %3）と違います",                                 \
    "its owner (uid %1) is not the owner (uid %3) of \"%2\" before it")                                         \
  X(CodeRefused, "このコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。",         \
    "This code cannot be parsed. Please correct it. If the cause is unclear, please contact the author.")      \
  /* ---- the start-up steps ---- */                                                                           \
  X(RootFolder, "ルートにファイルを置いてのでの実行はできません。", "The program cannot run from the root folder.")    \
  X(NewerVersionRan,                                                                                           \
    "すでに新しいQuillsweepが実行されたことをバージョン情報が示しています。新しいQuillsweep付属のプログラムをお使いください。", \
    "The version information shows that a newer Quillsweep has already run. Please use the programs that "     \
    "came with the newer Quillsweep.")                                                                         \
  X(Welcome, "新規ご利用ありがとうございます。末永く使ってくださいませ。",                                            \
    "Thank you for choosing Quillsweep. We hope it serves you well for a long time.")                          \
  X(VersionDamaged, "バージョン情報が壊れています。起動できません。",                                                 \
    "The version information is damaged. The program cannot start.")                                          \
  X(RunStopped, "実行を中止します。", "The run is stopped.")                                                       \
  X(UpgradeStepA, "1.65 --> 2.00 完了", "1.65 --> 2.00 done")                                                      \
  X(UpgradeOldLogs,                                                                                            \
    "Quillsweept が Ver2.10 になる際にログの形式が変更されたため、正常に読み込めません。"                               \
    "エラーになる可能性もあるので削除します。",                                                                      \
    "The log format changed with Quillsweep 2.10, so the old logs cannot be read correctly. They may cause "    \
    "errors and are deleted.")                                                                                 \
  X(UpgradeStepB, "2.00 --> 2.10 完了", "2.00 --> 2.10 done")                                                      \
  X(UpgradeVersions, "Ver %1 --> %2", "Ver %1 --> %2")                                                             \
  X(UpgradeQuestion, "コンパイルを開始してよろしいですか。", "Start the compilation?")                                 \
  X(UpgradeDone, "コンパイルは完了しました。いままで Version %1 のご利用ありがとうございました。m(_ _)m",                \
    "The compilation is complete. Thank you for using version %1 until now.")                                  \
  X(PredecessorDamaged, "バージョン情報が壊れています。Ombrevaneの情報を受け継ぐことはできません。",                    \
    "The version information is damaged. Ombrevane's settings cannot be taken over.")                          \
  X(SplitQuestion,                                                                                             \
    "拙作のOmbrevaneのご使用ありがとうございます。本シリーズはV2.00になるにあたって、２つのソフトへと分割されましたので、"  \
    "設定を分割しなければなりません。分離するとバージョンを書き換えなくてもOmbrevaneは使用できなくなります。"              \
    "\r\n\r\nまた、分離後にコンパイルも自動で行います。\r\n\r\n\r\n分離 & コンパイルを開始してよろしいですか？",            \
    "Thank you for using Ombrevane. With version 2.00 the series was split into two programs, so its settings " \
    "must be split as well. After the split Ombrevane can no longer be used, even without changing its "       \
    "version.\r\n\r\nThe compilation follows the split by itself.\r\n\r\n\r\nStart the split and the "          \
    "compilation?")                                                                                            \
  X(SplitStopped, "実行を中止しました。", "The run was stopped.")                                                   \
  X(MigrationStep130, "Ombrevane  1.30 --> 1.40 完了", "Ombrevane  1.30 --> 1.40 done")                            \
  X(MigrationStep140, "Ombrevane  1.40 --> 1.52 完了", "Ombrevane  1.40 --> 1.52 done")                            \
  X(DelListQuestion,                                                                                           \
    "Ver1.60 になる際にログの形式が大幅に変更されたため、DelList.txtが使用されることは今後ありません。"                  \
    "あっても特別に役に立つわけではないので、削除してもよろしいですか？\r\n\r\n｢ＯＫ｣を押すと、DelList.txt を削除します。", \
    "The log format changed greatly with version 1.60, so DelList.txt is no longer used. Keeping it serves no " \
    "purpose. Delete it?\r\n\r\nAnswer Yes to delete DelList.txt.")                                            \
  X(MigrationStep152, "Ombrevane  1.52 --> 1.60 完了", "Ombrevane  1.52 --> 1.60 done")                            \
  X(MigrationStep161,                                                                                          \
    "Ver1.61 までの Ombrevane では、日付指定のルーチンが超バグもんでした m(_ _)m　このため、皆様の設定では正しく動くと"     \
    "ヤバい場合があるかもしれませんので、一度「参照」などでご確認ください。\r\n\r\nOmbrevane  1.60 --> 1.65 完了",          \
    "Up to version 1.61, Ombrevane's date filters had serious faults. Settings that relied on them may now "    \
    "select more than before: please check them once, for instance with \"Preview\".\r\n\r\n"                  \
    "Ombrevane  1.60 --> 1.65 done")                                                                           \
  X(SplitStarts, "これより分離を開始します。", "The split starts now.")                                              \
  X(RecycleBinLeftOut,                                                                                         \
    "Ombrevaneでごみ箱のクリアが設定されていますが、Quillsweepでは安全対策のために全てのファイルを削除することはできません。"  \
    "Halloquistではその機能を備えていません。ごみ箱の定期削除する場合にはその手のツールをお使いいただくようお願いします。",   \
    "Ombrevane was set to empty the recycle bin, but for safety Quillsweep cannot delete every file, and "      \
    "Halloquist has no such function. To empty the recycle bin regularly, please use a tool made for it.")     \
  X(MigrationOldLogs,                                                                                          \
    "Quillsweep&Halloquistt が Ver2.00 になる際にログの形式が変更されたため、各ソフトで読み込めません。"                 \
    "エラーになる可能性もあるので削除します。",                                                                      \
    "The log format changed with Quillsweep & Halloquist 2.00, so neither program can read the old logs. They " \
    "may cause errors and are deleted.")                                                                       \
  X(SplitDone, "分離は完了しました。このあと各ソフトのコンパイラが起動します。",                                         \
    "The split is complete. Each program's compiler starts next.")                                             \
  /* ---- the run's log: statuses of runs, folders, files and subfolders ---- */                              \
  X(RunDone, "プログラムレベルは正常終了しました", "The run ended normally")                                           \
  X(FolderMissing, "ﾌｫﾙﾀﾞを発見できません", "The folder cannot be found")                                            \
  X(NoProgramCode, "ﾌﾟﾛｸﾞﾗﾑｺｰﾄﾞを発見できません", "The program code cannot be found")                                  \
  X(NothingSelected, "処理は正常終了しました", "Ended normally; nothing was selected")                                  \
  X(FolderDone, "フォルダレベルは正常終了しました", "The folder ended normally")                                       \
  X(FileDeleted, "削除しました", "Deleted")                                                                        \
  X(FileTrashed, "ごみ箱に移動しました", "Moved to the trash")                                                       \
  X(FileInUse, "ファイルは使用中でした", "The file was in use")                                                     \
  X(FileProtected, "ファイル名が非削除指定されています", "The file name is protected")                                 \
  X(SubfolderRemoved, "削除されました", "Removed")                                                                 \
  X(SubfolderNotEmpty, "サブオブジェクトが存在しています", "The subfolder is not empty")                               \
  X(OutsideFolder, "フォルダの外を指すため削除しません", "Not deleted: it points outside the folder")                   \
  X(MountPoint, "マウントポイントのため削除しません", "Not deleted: it is a mount point")                               \
  X(RecordTooLong, "パスが長すぎて記録できないため削除しません", "Not deleted: its path is too long to be logged")        \
  /* ---- what would stop a removal, as the dry run foresees it ---- */                                           \
  X(EntryImmutable, "変更不可の属性（chattr +i）が付いています", "it is immutable (chattr +i)")                          \
  X(EntryAppendOnly, "追記のみの属性（chattr +a）が付いています", "it is append-only (chattr +a)")                        \
  X(FolderImmutable, "フォルダ「%1」に変更不可の属性（chattr +i）が付いています",                                        \
    "the folder \"%1\" is immutable (chattr +i)")                                                               \
  X(FolderAppendOnly, "フォルダ「%1」に追記のみの属性（chattr +a）が付いています",                                       \
    "the folder \"%1\" is append-only (chattr +a)")                                                             \
  X(FolderNotWritable, "フォルダ「%1」に書き込む権限がありません", "no permission to write to the folder \"%1\"")          \
  X(ReadOnlyFileSystem, "読み取り専用のファイルシステムにあります", "it lies on a read-only file system")                  \
  X(StickyFolder, "フォルダ「%1」はスティッキービット付きで、フォルダもこの項目もほかのユーザーのものです",                   \
    "the folder \"%1\" has the sticky bit, and neither it nor the entry is yours")                              \
  X(TrashFailed, "ごみ箱に移動できませんでした（%1）", "Could not move it to the trash (%1)")                          \
  X(TrashMissing, "このファイルシステムに使えるごみ箱がありません", "This file system has no usable trash")              \
  X(TrashIsLink, "%1 がシンボリックリンクです", "%1 is a symbolic link")                                              \
  X(TrashNotFolder, "%1 がフォルダではありません", "%1 is not a folder")                                              \
  X(TrashNotOwned, "%1 は別のユーザーのものです", "%1 belongs to another user")                                        \
  X(TrashOpenToOthers, "%1 は他のユーザーも書き込めます", "%1 may be written by other users")                          \
  X(TrashNotWritable, "%1 に書き込めません: %2", "%1 cannot be written: %2")                                          \
  X(TrashHoldsFile, "ファイルはごみ箱の中にあります", "The file is inside the trash")                                   \
  X(TrashNoFreeName, "ごみ箱に空いている名前がありません", "The trash has no free name")                                \
  /* ---- a restore from the trash: its records in the log and why a file stays there ---- */                    \
  X(FileRestored, "ごみ箱から元に戻しました", "Put back from the trash")                                            \
  X(RestoreKept, "ごみ箱に残しました（%1）", "Left in the trash (%1)")                                              \
  X(RestoreFolderDone, "フォルダの復元は終了しました", "The folder's restore ended")                                 \
  X(RestoreRunDone, "ごみ箱からの復元は終了しました", "The restore from the trash ended")                             \
  X(RestorePlaceTaken, "元の場所に別のファイルがあります", "another file stands in its place")                        \
  X(RestoreParentMissing, "元のフォルダ「%1」がありません", "its folder \"%1\" is gone")                               \
  X(RestoreParentLink, "元のフォルダ「%1」までの途中にリンクがあります", "the way to its folder \"%1\" passes a link")   \
  X(RestoreParentMount, "元のフォルダ「%1」は別のマウントにあります", "its folder \"%1\" is on another mount now")        \
  X(RestoreNotInTrash, "ごみ箱にありません（元に戻したか、ごみ箱を空にしました）",                                     \
    "it is not in the trash (put back already, or the trash was emptied)")                                     \
  X(RestoreEntryChanged, "ごみ箱の同じ名前の項目は、この実行が移したファイルではありません",                             \
    "its entry in the trash is no longer the file that this run moved there")                                  \
  X(RestoreTrashedTwice, "この実行中に同じ名前のファイルが何度もごみ箱に移されたため、どれか決められません",               \
    "a file of this name went to the trash more than once during the run: which one is meant cannot be told")  \
  X(RestoreTrashRefused, "ごみ箱を使えません: %1", "the trash cannot be used: %1")                                  \
  X(RestoreWouldPutBack, "元に戻します", "Will be put back")                                                      \
  X(RestoreWouldKeep, "ごみ箱に残ります（%1）", "Stays in the trash (%1)")                                           \
  X(RestoreAsk, "実行 %1 でごみ箱に移したファイルのうち %2 件を元の場所に戻します。よろしいですか？",                       \
    "Of the files that run %1 moved to the trash, %2 will be put back where they were. Go ahead?")              \
  X(RestoreNothing, "元の場所に戻せるファイルはありません。", "No file can be put back where it was.")                  \
  X(RestoreResult, "%1 件を元の場所に戻しました。%2 件はごみ箱に残っています。",                                        \
    "Files put back where they were: %1; still in the trash: %2.")                                           \
  /* ---- the deleter's strip: the phases stand in a fixed-pitch column, eight characters at most ---- */   \
  X(PhaseWaiting, "待機中", "Waiting")                                                                             \
  X(PhaseChecking, "検査中  -", "Check  -")                                                                        \
  X(PhaseSearching, "検索中  -", "Search -")                                                                       \
  X(PhaseRunning, "処理中  -", "Run    -")                                                                         \
  X(PhaseDeleting, "削除中  -", "Delete -")                                                                        \
  X(Countdown, "処理開始まであと %1 秒", "Starting in %1 s")                                                          \
  X(LockInUse, "%1 は使用中です（最長 %2 秒）", "%1 is in use; waiting %2 s at most")                                 \
  X(WindowOutOfMemory,                                                                                         \
    "メモリが不足しているため、ウィンドウを開けませんでした。Quillrun --no-window ならウィンドウなしで実行できます。",       \
    "There is not enough memory to open the window; Quillrun --no-window runs without one.")                   \
  /* ---- the notification after a run, and sizes ---- */                                                      \
  X(RunEnded, "Quillsweep: 処理が終わりました", "Quillsweep: the run has ended")                                     \
  X(FilesFreed, "解放したファイル: %1 件（%2）", "Files freed: %1 (%2)")                                              \
  X(FilesTrashed, "ごみ箱に移動したファイル: %1 件（%2、元に戻せます）",                                          \
    "Files moved to the trash: %1 (%2, recoverable)")                                                          \
  X(FilesProtected, "保護されたファイル: %1 件", "Protected files: %1")                                               \
  X(FoldersWithErrors, "エラーのあったフォルダ: %1 件", "Folders with errors: %1")                                     \
  X(ErrorCount, "エラー: %1 件", "Errors: %1")                                                                      \
  X(ShowHistory, "履歴を表示", "Show history")                                                                      \
  X(RestoreAction, "元に戻す", "Restore")                                                                           \
  X(SizeInBytes, "%1 バイト", "%1 bytes")                                                                          \
  /* ---- the editor's boxes ---- */                                                                            \
  X(PickFolder, "フォルダを選択してください", "Choose a folder")                                                      \
  X(CodeListUnreadable, "Code.lst を読めませんでした。", "Code.lst could not be read.")                                \
  X(CodeListDamagedShown,                                                                                      \
    "Code.lst は途中から壊れています。壊れた箇所より前のフォルダだけを表示します。"                                       \
    "修復するまで、フォルダの追加・削除・保存はできません。",                                                              \
    "Code.lst is damaged part of the way through. Only the folders before the damage are shown. Folders "      \
    "cannot be added, removed or saved until it is repaired.")                                                 \
  X(CodeListDamagedRefused,                                                                                    \
    "Code.lst が壊れているため、変更できません。必要なプログラムをｺﾋﾟｰしてから Code.lst を別の場所に移すか、"            \
    "バックアップから戻して、もう一度起動してください。",                                                                \
    "Code.lst is damaged, so it cannot be changed. Copy the programs you need, then move Code.lst elsewhere "  \
    "or restore it from a backup, and start the editor again.")                                                \
  X(CodeUnreadable, "原因不明のエラーが発生しました。コードは取得できませんでした。",                                     \
    "An unknown error occurred. The code could not be read.")                                                  \
  X(FolderNotThere, "このフォルダは現在存在しません。設定は無意味です。確認してください。",                                \
    "This folder does not exist at present, so its settings have no effect. Please check it.")                 \
  X(FolderRefused, "そのフォルダには設定できません。", "That folder cannot be set up.")                                 \
  X(CodeFileNotUpdated, "コードファイルを更新できませんでした。", "The code file could not be updated.")                 \
  X(SubfolderFilesWarning,                                                                                     \
    "全てのサブフォルダのファイルが削除対象になります。サブフォルダにシステムに必要な削除該当ファイルがないか、"            \
    "必ず確認してください。",                                                                                        \
    "The files of all subfolders become candidates for deletion. Be sure to check that no subfolder holds "    \
    "matching files that the system needs.")                                                                   \
  X(DeleteSubfoldersWarning,                                                                                   \
    "全てのサブフォルダ自体が削除対象になります。メインフォルダは削除しません。サブフォルダが削除しても安全な"            \
    "ものかどうか、必ず確認してください。",                                                                            \
    "All subfolders themselves become candidates for deletion; the folder itself is not deleted. Be sure to "  \
    "check that the subfolders are safe to delete.")                                                           \
  X(IgnoreUserWarning,                                                                                         \
    "ユーザーが設定した全てのファイル削除制限を外します。設定した削除禁止ファイル名は無効になります。特に必要の"          \
    "ない場合は外さないでください。",                                                                                  \
    "This lifts every deletion limit that the user has set: the protected names no longer apply. Do not lift " \
    "it unless you need to.")                                                                                  \
  X(IgnoreSystemWarning,                                                                                       \
    "システムが設定した全てのファイル削除制限を解除します。既定の削除禁止ファイル名も削除可能になります。特に"            \
    "必要のない場合は外さないでください。",                                                                            \
    "This lifts every deletion limit that the system sets: files with the built-in protected names can be "    \
    "deleted too. Do not lift it unless you need to.")                                                         \
  X(AreYouSure, "よろしいですか？", "Are you sure?")                                                                \
  X(WriteCode, "コードを書いてください。", "Write the code line.")                                                   \
  X(RewriteCode, "コードを書き直してください。", "Rewrite the code line.")                                            \
  X(RestoreQuestion, "コードを『フォルダリストから選択時』に全て戻します。よろしいですか？",                              \
    "All code rows go back to how they were when the folder was selected. Are you sure?")                      \
  X(RestoreReminder, "キャンセルを有効にするために、保存を忘れないようにしてください。",                                  \
    "To keep the reverted rows, remember to save.")                                                            \
  X(PreviewBadText, "文字列が不正です。ファイルを抽出できませんでした。", "A text is invalid. The files could not be listed.") \
  X(PreviewNothing, "該当ファイルはありませんが、処理は正常に実行されました。",                                          \
    "No file matches, but the program ran without error.")                                                     \
  X(PreviewCount, "%1個のファイルが列挙されています。", "Files listed: %1")                                           \
  X(EnterProtectedName, "削除を禁止するファイル名を指定してください。", "Enter a file name to protect from deletion.")    \
  X(RemoveProtectedName, "削除不可ファイル名を削除してよろしいですか？", "Remove this protected name?")                  \
  X(SettingsNotSaved, "設定を保存できませんでした。", "The settings could not be saved.")
// clang-format on

namespace quill {

// The enumerators number the rows from 0 in list order: IndexOutOfRange is 0, InvalidCall 1,
// Overflow 2. RowOf relies on this, so no enumerator may be given a value of its own. A row
// inserted in the middle moves the later ids up by one, so the number is good only within one
// build and should not be stored; a stored text leads back to its id through StoredMessageId
// instead. Two rows with the same Name do not compile, as an enumerator cannot be declared twice.
// The 16-bit type has room for 65536 rows, and the compiler refuses one more.
enum class MessageId : std::uint16_t {
// Keeps the first argument of a row and lets the variadic part take both texts, so the expansion
// reads IndexOutOfRange, InvalidCall, Overflow and so on. The comma after the last name is allowed
// in an enum. Name is used here as an identifier, so it cannot be a C++ keyword, and a macro of
// the same name defined earlier would replace it.
#define QUILL_MESSAGE_ID(Name, ...) Name,
  // Commas inside the quoted texts do not split a row's arguments, but a comma left out between
  // the Japanese and the English text joins them into one and leaves the row an argument short.
  // This expansion and the count are variadic and would accept that; QUILL_MESSAGE_ROW with its
  // three parameters stops the build. The list is one long logical line: each row but the last
  // needs its backslash, and a note inside it must be a block comment, since a line comment would
  // swallow the rows after it.
  QUILL_MESSAGES(QUILL_MESSAGE_ID)
#undef QUILL_MESSAGE_ID
};

// A plain aggregate whose fields are filled by position. QUILL_MESSAGE_ROW lists them in this
// order, so a change of order here must be made there too: the last three are all text views, and
// swapping japanese and english in one place alone would still compile and show each language in
// place of the other. The views own nothing. They point at string literals, which last as long as
// the program, so a copied row or view stays valid. Their length is measured up to the first NUL,
// so a text cannot hold a NUL byte in its middle.
struct MessageRow {
  // Equals the row's index in kMessageTable, because the enum and the table are expanded from one
  // list. RowOf goes by the index and does not look at this field; StoredMessageId, which walks
  // over the rows, reads it to learn which message a text belongs to. Overflow, for instance,
  // stands at index 2 and holds the id whose value is 2.
  MessageId id;
  // Made from the identifier by the # operator, so MessageId::RunDone gives "RunDone" and there is
  // no second spelling to keep in step. Renaming a row changes the enumerator and this text
  // together. Neither the rendering of a Message nor the lookup of a stored text uses it.
  std::string_view name;  // the id's name, as tests and tools print it
  // Serves both as a text to show and as a key. StoredMessageId compares a stored text with it
  // byte for byte, so after a rewording, even of a single space or a half-width letter, texts
  // stored with the earlier wording no longer lead to this id. Rows with a placeholder are left
  // out of that lookup: FileDeleted can be found from its text, TrashFailed with its %1 cannot. A
  // text without a placeholder should differ from those of the other rows, since of two equal ones
  // the lookup keeps the first.
  std::string_view japanese;
  // The placeholders may stand in another order than in the Japanese text, as the digit picks the
  // argument by number. UnsafeTransition with the arguments 1000, "/srv" and 0 has %3 before %2
  // here and reads: its owner (uid 1000) is not the owner (uid 0) of "/srv" before it. One digit
  // counts, so "%10" means %1 followed by a 0, and a % before anything but 1 to 9 is shown as it
  // is. StoredMessageId does not look at this text, so rewording it leaves the reading of stored
  // texts unchanged.
  std::string_view english;
};

// Turns a row into +1 and drops its arguments, so a list of three rows would give 0 +1 +1 +1,
// which is 3. The body must stay free of commas and semicolons, because the pieces have to join
// into a single sum when they stand side by side.
#define QUILL_COUNT_MESSAGE(...) +1
// Known while compiling, as the type of kMessageTable needs it, and therefore defined before the
// table. The leading 0 starts the sum and would be the whole of it for an empty list. Valid ids
// run from 0 to kMessageCount - 1. Taking the size from the list matters: a number typed by hand
// would fail to build when too small, but when too large it would leave rows at the end with the
// id value 0 and empty texts, without any error from the compiler.
inline constexpr std::size_t kMessageCount = 0 QUILL_MESSAGES(QUILL_COUNT_MESSAGE);
#undef QUILL_COUNT_MESSAGE

// The outer braces belong to std::array and the inner ones to the built-in array it wraps; with a
// single pair, the braces of the first row would be taken for the whole inner array and the other
// rows would not fit. Being constexpr, the table is complete before any dynamic initialization
// runs, so a static object in another source file can already look up a message. Being inline, it
// is one object shared by the source files that include this header. The map in StoredMessageId
// keeps views of the Japanese texts as its keys, which is sound because the literals last as long
// as the program.
inline constexpr std::array<MessageRow, kMessageCount> kMessageTable{{
#define QUILL_MESSAGE_ROW(Name, japanese, english) {MessageId::Name, #Name, japanese, english},
    QUILL_MESSAGES(QUILL_MESSAGE_ROW)
#undef QUILL_MESSAGE_ROW
}};

// Turns the id straight into an index, so finding a row is one array access without a search:
// InvalidCall has the value 1 and yields the second row. The cast is needed because a scoped enum
// does not convert to an integer by itself. The subscript is not required to check its range, so
// the id has to be one of the enumerators, and a number cast to MessageId must first be known to
// be below kMessageCount. In a constant expression the compiler rejects an index outside the
// table. The reference points into the table and stays valid for the whole run.
constexpr const MessageRow& RowOf(MessageId id) { return kMessageTable[static_cast<std::size_t>(id)]; }

// The text of the message in the language, placeholders unfilled.
constexpr std::string_view MessageText(MessageId id, Language language) {
  // Japanese is the answer for any value but English, so a third Language would show Japanese
  // until it had a column in MessageRow and a case here. Message::AppendTo calls this for a part
  // with an id and puts the arguments in: SizeInBytes in English gives "%1 bytes", and the
  // argument 512 makes it "512 bytes". The view refers to a literal, so a caller may keep it
  // without copying, but a text with placeholders has to go through Message before it is shown.
  return language == Language::English ? RowOf(id).english : RowOf(id).japanese;
}

// The Japanese text of a message without arguments, as the log stores it.
constexpr std::string_view StoredText(MessageId id) { return RowOf(id).japanese; }

// The message whose Japanese text, without arguments, is stored exactly;
// nullopt for any other text (a platform's error text, a message with
// arguments). How a reader of the log tells what a stored text says.
std::optional<MessageId> StoredMessageId(std::string_view stored);

}  // namespace quill
