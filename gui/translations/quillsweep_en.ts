<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English captions that both programs show. Source texts are the programs' own Japanese; messages (boxes, the log, the strip's phases) are in platform/message_table.h. -->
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
</context>
</TS>
