<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>pubs::batch_update::frmMain</name>
    <message numerus="yes">
        <source>The changes to %n author(s) have not been sent to the database.</source>
        <translation>
            <numerusform>The changes to %n author have not been sent to the database.</numerusform>
            <numerusform>The changes to %n authors have not been sent to the database.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Another user changed or deleted %n of the authors you changed since the list was read; no change of the batch was written.</source>
        <translation>
            <numerusform>Another user changed or deleted %n of the authors you changed since the list was read; no change of the batch was written.</numerusform>
            <numerusform>Another user changed or deleted %n of the authors you changed since the list was read; no change of the batch was written.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pubs::launcher::SettingsDialog</name>
    <message numerus="yes">
        <source>The connection works: %1. The database holds %n author(s).</source>
        <translation>
            <numerusform>The connection works: %1. The database holds %n author.</numerusform>
            <numerusform>The connection works: %1. The database holds %n authors.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pubs::tithelist::frmMain</name>
    <message numerus="yes">
        <source>This stored procedure returned %n rows as reported by @@ROWCOUNT</source>
        <translation>
            <numerusform>This stored procedure returned %n rows as reported by @@ROWCOUNT</numerusform>
            <numerusform>This stored procedure returned %n rows as reported by @@ROWCOUNT</numerusform>
        </translation>
    </message>
</context>
</TS>
