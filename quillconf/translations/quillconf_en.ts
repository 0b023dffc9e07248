<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The settings editor's English captions. Source texts are the editor's own Japanese; its messages (boxes, questions) are in platform/message_table.h. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Quillsweep</name>
    <message>
        <source>Custom Quillsweep</source>
        <translation>Custom Quillsweep</translation>
    </message>
    <message>
        <source>コードの書き方</source>
        <translation>Instruction language</translation>
    </message>
    <message>
        <source>フォルダ設定</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>動作設定</source>
        <translation>Behaviour</translation>
    </message>
    <message>
        <source>設定するフォルダ：</source>
        <translation>Folders to clean:</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする</source>
        <translation>Include files in subfolders</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する</source>
        <translation>Delete subfolders themselves</translation>
    </message>
    <message>
        <source>ユーザー設定の拡張子制限解除</source>
        <translation>Lift the user's protected names</translation>
    </message>
    <message>
        <source>システム既定の拡張子制限解除</source>
        <translation>Lift the built-in protection</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>プログラムコード：</source>
        <translation>Program code:</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>ﾍﾟｰｽﾄ</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>削除該当ファイル：</source>
        <translation>Files to delete:</translation>
    </message>
    <message>
        <source>変更</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Revert</translation>
    </message>
    <message>
        <source>参照</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>個数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>表示位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>ｳｲﾝﾄﾞｳ左端が画面左から</source>
        <translation>Window's left edge at</translation>
    </message>
    <message>
        <source>ｳｲﾝﾄﾞｳ上端が画面上から</source>
        <translation>Window's top edge at</translation>
    </message>
    <message>
        <source>％</source>
        <translation>%</translation>
    </message>
    <message>
        <source>処理待機</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>起動から</source>
        <translation>Start work after</translation>
    </message>
    <message>
        <source>秒</source>
        <translation> sec</translation>
    </message>
    <message>
        <source>処理警戒ファイル名</source>
        <translation>Protected names</translation>
    </message>
    <message>
        <source>拡張子の設定理由：（なくても構いません）</source>
        <translation>Reason for the name (optional):</translation>
    </message>
    <message>
        <source>　設定したものの他に左のリストのものがQuillsweepにより、制限されます。フォルダのシステム削除禁止を解除しないと、これらのものは削除はできません。</source>
        <translation>Besides the names you set, Quillsweep protects the names in the list on the left. They cannot be deleted unless a folder lifts the built-in protection.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>既定の削除禁止ファイル名</source>
        <translation>Built-in protected names</translation>
    </message>
    <message>
        <source>削除せずにごみ箱に移動する</source>
        <translation>Move to the trash instead</translation>
    </message>
    <message>
        <source>処理後に通知を表示する</source>
        <translation>Show a notification after a run</translation>
    </message>
    <message>
        <source>Quillsweep の履歴</source>
        <translation>Quillsweep history</translation>
    </message>
    <message>
        <source>過去30日間に解放したバイト数と、ごみ箱に移したバイト数（日をクリックするとその日の記録を表示します）</source>
        <translation>Bytes freed, and bytes moved to the trash, over the last 30 days (click a day to show its log)</translation>
    </message>
    <message>
        <source>解放（削除したファイル）</source>
        <translation>Freed (files deleted)</translation>
    </message>
    <message>
        <source>ごみ箱（元に戻せるファイル、まだ解放されていません）</source>
        <translation>In the trash (files recoverable, not yet freed)</translation>
    </message>
    <message>
        <source>日ごとの解放バイト数とごみ箱に移したバイト数</source>
        <translation>Bytes freed and bytes moved to the trash per day</translation>
    </message>
    <message>
        <source>日付</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Runs</translation>
    </message>
    <message>
        <source>検査</source>
        <translation>Examined</translation>
    </message>
    <message>
        <source>削除数</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>ごみ箱</source>
        <translation>Trashed</translation>
    </message>
    <message>
        <source>解放</source>
        <translation>Freed</translation>
    </message>
    <message>
        <source>元に戻せる</source>
        <translation>Recoverable</translation>
    </message>
    <message>
        <source>保護</source>
        <translation>Protected</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>フォルダ</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>日ごとの集計</source>
        <translation>Summary by day</translation>
    </message>
    <message>
        <source>フォルダごとの集計</source>
        <translation>Summary by folder</translation>
    </message>
    <message>
        <source>その日の記録</source>
        <translation>Log of the day</translation>
    </message>
    <message>
        <source>破損: 壊れた位置まで集計</source>
        <translation>Damaged: counted up to the damage</translation>
    </message>
    <message>
        <source>この30日間の記録はありません。</source>
        <translation>No logs in the last 30 days.</translation>
    </message>
    <message>
        <source>集計できないファイル: </source>
        <translation>Not counted: </translation>
    </message>
    <message>
        <source>この日の記録はありません。</source>
        <translation>No log for this day.</translation>
    </message>
    <message>
        <source>（長い記録のため、ここまでを表示しています。全体は quillsweep-log で表示できます。）</source>
        <translation>(A long log: shown up to here. quillsweep-log prints it whole.)</translation>
    </message>
    <message>
        <source>元に戻した</source>
        <translation>Restored</translation>
    </message>
    <message>
        <source>ごみ箱から元に戻す</source>
        <translation>Restore from the trash</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>どうなるか</source>
        <translation>What becomes of it</translation>
    </message>
    <message>
        <source>元に戻すファイル</source>
        <translation>Files to restore</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>この日にファイルをごみ箱に移した実行（元に戻す前に、戻るファイルと戻らない理由を表示します）</source>
        <translation>Runs of this day that moved files to the trash (before anything is put back, the files and why any would stay are shown)</translation>
    </message>
    <message>
        <source>実行番号</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>ごみ箱に残るファイル</source>
        <translation>Files in the trash</translation>
    </message>
    <message>
        <source>ごみ箱に移したファイルのある実行</source>
        <translation>Runs that moved files to the trash</translation>
    </message>
</context>
</TS>
