<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The settings editor's English texts. Source texts are the editor's own Japanese; a text with %n carries a variable part. -->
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
        <source>原因不明のエラーが発生しました。コードは取得できませんでした。</source>
        <translation>An unknown error occurred. The code could not be read.</translation>
    </message>
    <message>
        <source>このフォルダは現在存在しません。設定は無意味です。確認してください。</source>
        <translation>This folder does not exist at present, so its settings have no effect. Please check it.</translation>
    </message>
    <message>
        <source>そのフォルダには設定できません。</source>
        <translation>That folder cannot be set up.</translation>
    </message>
    <message>
        <source>コードファイルを更新できませんでした。</source>
        <translation>The code file could not be updated.</translation>
    </message>
    <message>
        <source>Code.lst は途中から壊れています。壊れた箇所より前のフォルダだけを表示します。修復するまで、フォルダの追加・削除・保存はできません。</source>
        <translation>Code.lst is damaged part of the way through. Only the folders before the damage are shown. Folders cannot be added, removed or saved until it is repaired.</translation>
    </message>
    <message>
        <source>Code.lst が壊れているため、変更できません。必要なプログラムをｺﾋﾟｰしてから Code.lst を別の場所に移すか、バックアップから戻して、もう一度起動してください。</source>
        <translation>Code.lst is damaged, so it cannot be changed. Copy the programs you need, then move Code.lst elsewhere or restore it from a backup, and start the editor again.</translation>
    </message>
    <message>
        <source>Code.lst を読めませんでした。</source>
        <translation>Code.lst could not be read.</translation>
    </message>
    <message>
        <source>全てのサブフォルダのファイルが削除対象になります。サブフォルダにシステムに必要な削除該当ファイルがないか、必ず確認してください。</source>
        <translation>The files of all subfolders become candidates for deletion. Be sure to check that no subfolder holds matching files that the system needs.</translation>
    </message>
    <message>
        <source>全てのサブフォルダ自体が削除対象になります。メインフォルダは削除しません。サブフォルダが削除しても安全なものかどうか、必ず確認してください。</source>
        <translation>All subfolders themselves become candidates for deletion; the folder itself is not deleted. Be sure to check that the subfolders are safe to delete.</translation>
    </message>
    <message>
        <source>ユーザーが設定した全てのファイル削除制限を外します。設定した削除禁止ファイル名は無効になります。特に必要のない場合は外さないでください。</source>
        <translation>This lifts every deletion limit that the user has set: the protected names no longer apply. Do not lift it unless you need to.</translation>
    </message>
    <message>
        <source>システムが設定した全てのファイル削除制限を解除します。既定の削除禁止ファイル名も削除可能になります。特に必要のない場合は外さないでください。</source>
        <translation>This lifts every deletion limit that the system sets: files with the built-in protected names can be deleted too. Do not lift it unless you need to.</translation>
    </message>
    <message>
        <source>よろしいですか？</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <source>コードを書いてください。</source>
        <translation>Write the code line.</translation>
    </message>
    <message>
        <source>コードを書き直してください。</source>
        <translation>Rewrite the code line.</translation>
    </message>
    <message>
        <source>コードを『フォルダリストから選択時』に全て戻します。よろしいですか？</source>
        <translation>All code rows go back to how they were when the folder was selected. Are you sure?</translation>
    </message>
    <message>
        <source>キャンセルを有効にするために、保存を忘れないようにしてください。</source>
        <translation>To keep the reverted rows, remember to save.</translation>
    </message>
    <message>
        <source>文字列が不正です。ファイルを抽出できませんでした。</source>
        <translation>A text is invalid. The files could not be listed.</translation>
    </message>
    <message>
        <source>該当ファイルはありませんが、処理は正常に実行されました。</source>
        <translation>No file matches, but the program ran without error.</translation>
    </message>
    <message>
        <source>%1個のファイルが列挙されています。</source>
        <translation>Files listed: %1</translation>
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
        <source>削除を禁止するファイル名を指定してください。</source>
        <translation>Enter a file name to protect from deletion.</translation>
    </message>
    <message>
        <source>削除不可ファイル名を削除してよろしいですか？</source>
        <translation>Remove this protected name?</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。</source>
        <translation>The settings could not be saved.</translation>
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
        <source>過去30日間に解放したバイト数（日をクリックするとその日の記録を表示します）</source>
        <translation>Bytes freed over the last 30 days (click a day to show its log)</translation>
    </message>
    <message>
        <source>日ごとの解放バイト数</source>
        <translation>Bytes freed per day</translation>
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
        <source>バイト</source>
        <translation>bytes</translation>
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
</context>
</TS>
