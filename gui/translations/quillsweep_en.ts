<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts that both programs show: titles, the start-up steps and the core's messages. Source texts are the programs' own Japanese; a text with %n carries a variable part. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Quillsweep</name>
    <message>
        <source>Setup Quillsweep</source>
        <translation>Setup Quillsweep</translation>
    </message>
    <message>
        <source>Quillsweep</source>
        <translation>Quillsweep</translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>ルートにファイルを置いてのでの実行はできません。</source>
        <translation>The program cannot run from the root folder.</translation>
    </message>
    <message>
        <source>すでに新しいQuillsweepが実行されたことをバージョン情報が示しています。新しいQuillsweep付属のプログラムをお使いください。</source>
        <translation>The version information shows that a newer Quillsweep has already run. Please use the programs that came with the newer Quillsweep.</translation>
    </message>
    <message>
        <source>新規ご利用ありがとうございます。末永く使ってくださいませ。</source>
        <translation>Thank you for choosing Quillsweep. We hope it serves you well for a long time.</translation>
    </message>
    <message>
        <source>バージョン情報が壊れています。起動できません。</source>
        <translation>The version information is damaged. The program cannot start.</translation>
    </message>
    <message>
        <source>実行を中止します。</source>
        <translation>The run is stopped.</translation>
    </message>
    <message>
        <source>1.65 --&gt; 2.00 完了</source>
        <translation>1.65 --&gt; 2.00 done</translation>
    </message>
    <message>
        <source>Quillsweept が Ver2.10 になる際にログの形式が変更されたため、正常に読み込めません。エラーになる可能性もあるので削除します。</source>
        <translation>The log format changed with Quillsweep 2.10, so the old logs cannot be read correctly. They may cause errors and are deleted.</translation>
    </message>
    <message>
        <source>2.00 --&gt; 2.10 完了</source>
        <translation>2.00 --&gt; 2.10 done</translation>
    </message>
    <message>
        <source>Ver %1 --&gt; %2</source>
        <translation>Ver %1 --&gt; %2</translation>
    </message>
    <message>
        <source>コンパイルを開始してよろしいですか。</source>
        <translation>Start the compilation?</translation>
    </message>
    <message>
        <source>コンパイルは完了しました。いままで Version %1 のご利用ありがとうございました。m(_ _)m</source>
        <translation>The compilation is complete. Thank you for using version %1 until now.</translation>
    </message>
    <message>
        <source>バージョン情報が壊れています。Ombrevaneの情報を受け継ぐことはできません。</source>
        <translation>The version information is damaged. Ombrevane's settings cannot be taken over.</translation>
    </message>
    <message>
        <source>拙作のOmbrevaneのご使用ありがとうございます。本シリーズはV2.00になるにあたって、２つのソフトへと分割されましたので、設定を分割しなければなりません。分離するとバージョンを書き換えなくてもOmbrevaneは使用できなくなります。</source>
        <translation>Thank you for using Ombrevane. With version 2.00 the series was split into two programs, so its settings must be split as well. After the split Ombrevane can no longer be used, even without changing its version.</translation>
    </message>
    <message>
        <source>また、分離後にコンパイルも自動で行います。</source>
        <translation>The compilation follows the split by itself.</translation>
    </message>
    <message>
        <source>分離 &amp; コンパイルを開始してよろしいですか？</source>
        <translation>Start the split and the compilation?</translation>
    </message>
    <message>
        <source>実行を中止しました。</source>
        <translation>The run was stopped.</translation>
    </message>
    <message>
        <source>Ombrevane  1.30 --&gt; 1.40 完了</source>
        <translation>Ombrevane  1.30 --&gt; 1.40 done</translation>
    </message>
    <message>
        <source>Ombrevane  1.40 --&gt; 1.52 完了</source>
        <translation>Ombrevane  1.40 --&gt; 1.52 done</translation>
    </message>
    <message>
        <source>Ver1.60 になる際にログの形式が大幅に変更されたため、DelList.txtが使用されることは今後ありません。あっても特別に役に立つわけではないので、削除してもよろしいですか？</source>
        <translation>The log format changed greatly with version 1.60, so DelList.txt is no longer used. Keeping it serves no purpose. Delete it?</translation>
    </message>
    <message>
        <source>｢ＯＫ｣を押すと、DelList.txt を削除します。</source>
        <translation>Answer Yes to delete DelList.txt.</translation>
    </message>
    <message>
        <source>Ombrevane  1.52 --&gt; 1.60 完了</source>
        <translation>Ombrevane  1.52 --&gt; 1.60 done</translation>
    </message>
    <message>
        <source>Ver1.61 までの Ombrevane では、日付指定のルーチンが超バグもんでした m(_ _)m　このため、皆様の設定では正しく動くとヤバい場合があるかもしれませんので、一度「参照」などでご確認ください。</source>
        <translation>Up to version 1.61, Ombrevane's date filters had serious faults. Settings that relied on them may now select more than before: please check them once, for instance with "Preview".</translation>
    </message>
    <message>
        <source>Ombrevane  1.60 --&gt; 1.65 完了</source>
        <translation>Ombrevane  1.60 --&gt; 1.65 done</translation>
    </message>
    <message>
        <source>これより分離を開始します。</source>
        <translation>The split starts now.</translation>
    </message>
    <message>
        <source>Ombrevaneでごみ箱のクリアが設定されていますが、Quillsweepでは安全対策のために全てのファイルを削除することはできません。Halloquistではその機能を備えていません。ごみ箱の定期削除する場合にはその手のツールをお使いいただくようお願いします。</source>
        <translation>Ombrevane was set to empty the recycle bin, but for safety Quillsweep cannot delete every file, and Halloquist has no such function. To empty the recycle bin regularly, please use a tool made for it.</translation>
    </message>
    <message>
        <source>Quillsweep&amp;Halloquistt が Ver2.00 になる際にログの形式が変更されたため、各ソフトで読み込めません。エラーになる可能性もあるので削除します。</source>
        <translation>The log format changed with Quillsweep &amp; Halloquist 2.00, so neither program can read the old logs. They may cause errors and are deleted.</translation>
    </message>
    <message>
        <source>分離は完了しました。このあと各ソフトのコンパイラが起動します。</source>
        <translation>The split is complete. Each program's compiler starts next.</translation>
    </message>
    <message>
        <source>「%1」を削除できませんでした。</source>
        <translation>Could not delete "%1".</translation>
    </message>
    <message>
        <source>設定ファイル「%1」を使用できません。</source>
        <translation>The settings file "%1" cannot be used.</translation>
    </message>
    <message>
        <source>フォルダ「%1」を作成できません: %2</source>
        <translation>The folder "%1" cannot be created: %2</translation>
    </message>
    <message>
        <source>メモリが不足しています。</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>このコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。</source>
        <translation>This code cannot be parsed. Please correct it. If the cause is unclear, please contact the author.</translation>
    </message>
    <message>
        <source>インデックスが有効範囲にありません。</source>
        <translation>The index is out of range.</translation>
    </message>
    <message>
        <source>プロシージャの呼び出し、または引数が不正です。</source>
        <translation>Invalid procedure call or argument.</translation>
    </message>
    <message>
        <source>オーバーフローしました。</source>
        <translation>Overflow.</translation>
    </message>
    <message>
        <source>ファイルの終わりを超えて読み込もうとしました。</source>
        <translation>Tried to read past the end of the file.</translation>
    </message>
    <message>
        <source>文字列が長すぎます（%1 バイト、上限 65535 バイト）。</source>
        <translation>The text is too long (%1 bytes, at most 65535 bytes).</translation>
    </message>
    <message>
        <source>「%1」は通常のファイルではないため開けません。リンク、フォルダ、パイプなどを取り除いてから、もう一度実行してください。</source>
        <translation>"%1" is not a regular file and cannot be opened. Remove the link, folder or pipe in its place and run the program again.</translation>
    </message>
    <message>
        <source>「%1」が壊れているため、Ver2.10 の形式に変換できません。このファイルを別の場所へ移すか名前を変えてから、もう一度起動してください。登録されていたフォルダは、そのあと設定し直してください。</source>
        <translation>"%1" is damaged and cannot be converted to the form of version 2.10. Move or rename the file and start the program again; then set up its folders anew.</translation>
    </message>
</context>
</TS>
