<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The deleter's English captions: its strip and buttons. Source texts are its own Japanese. The phase words and the
     countdown are messages (platform/message_table.h); they stand in a fixed-pitch column of 80 pixels: keep them to
     eight characters. -->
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
</context>
</TS>
