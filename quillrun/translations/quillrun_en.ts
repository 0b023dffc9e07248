<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The deleter's English texts: its strip and buttons. Source texts are its own Japanese; a text with %n carries a variable part.
     The phase words stand in a fixed-pitch column of 80 pixels: keep them to eight characters. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Quillsweep</name>
    <message>
        <source>起動中</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>まもなく</source>
        <translation>Soon:</translation>
    </message>
    <message>
        <source>フォルダを整理します</source>
        <translation>the folders will be cleaned</translation>
    </message>
    <message>
        <source>待機中止</source>
        <translation>Start now</translation>
    </message>
    <message>
        <source>処理中止</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>待機中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>検査中  -</source>
        <translation>Check  -</translation>
    </message>
    <message>
        <source>検索中  -</source>
        <translation>Search -</translation>
    </message>
    <message>
        <source>処理中  -</source>
        <translation>Run    -</translation>
    </message>
    <message>
        <source>削除中  -</source>
        <translation>Delete -</translation>
    </message>
    <message>
        <source>処理開始まであと %1 秒</source>
        <translation>Starting in %1 s</translation>
    </message>
</context>
</TS>
