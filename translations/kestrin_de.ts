<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Accessibility</name>
    <message>
        <source>1 message waiting</source>
        <translation>1 Nachricht wartet</translation>
    </message>
    <message>
        <source>%1 messages waiting</source>
        <translation>%1 Nachrichten warten</translation>
    </message>
    <message>
        <source>The number of messages waiting to be played</source>
        <translation>Die Zahl der Nachrichten, die noch nicht abgehört sind</translation>
    </message>
</context>
<context>
    <name>kestrin::dlgGreet</name>
    <message>
        <source>Record Greeting</source>
        <translation>Ansage aufnehmen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Play greeting</source>
        <translation>Ansage abspielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Record greeting</source>
        <translation>Ansage aufnehmen</translation>
    </message>
</context>
<context>
    <name>kestrin::frmMain</name>
    <message>
        <source>Answering Machine Kestrin</source>
        <translation>Anrufbeantworter Kestrin</translation>
    </message>
    <message>
        <source>Se&amp;tup</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;On</source>
        <translation>&amp;Ein</translation>
    </message>
    <message>
        <source>&amp;Repeat</source>
        <translation>Noch&amp;mal</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Hören</translation>
    </message>
    <message>
        <source>&amp;Greeting</source>
        <translation>Ans&amp;age</translation>
    </message>
    <message>
        <source>Message Information</source>
        <translation>Nachrichteninformation</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>&amp;Off</source>
        <translation>&amp;Aus</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Weiter</translation>
    </message>
</context>
<context>
    <name>kestrin::MessagesWindow</name>
    <message>
        <source>Messages</source>
        <translation>Nachrichten</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Hören</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Speichern &amp;unter…</translation>
    </message>
    <message>
        <source>&amp;Listen in</source>
        <translation>&amp;Mithören</translation>
    </message>
    <message>
        <source>Hear a caller on the PC while the message is being recorded</source>
        <translation>Den Anrufer am PC hören, während seine Nachricht aufgenommen wird</translation>
    </message>
    <message>
        <source>Double-click to see the messages</source>
        <translation>Doppelklick zeigt die Nachrichten</translation>
    </message>
    <message>
        <source>Save Message As</source>
        <translation>Nachricht speichern unter</translation>
    </message>
    <message>
        <source>WAV files (*.wav)</source>
        <translation>WAV-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>The message cannot be played: </source>
        <translation>Die Nachricht kann nicht abgespielt werden: </translation>
    </message>
    <message>
        <source>The message could not be deleted: </source>
        <translation>Die Nachricht konnte nicht gelöscht werden: </translation>
    </message>
    <message>
        <source>The message could not be saved as %1: %2</source>
        <translation>Die Nachricht konnte nicht als %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Listen in: </source>
        <translation>Mithören: </translation>
    </message>
</context>
<context>
    <name>kestrin::MessageListModel</name>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Eingegangen</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>not a WAV file</source>
        <translation>keine WAV-Datei</translation>
    </message>
</context>
<context>
    <name>kestrin::MachineStatus</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>On — waiting</source>
        <translation>Ein — wartet</translation>
    </message>
    <message>
        <source>Ringing (%1 of %2)</source>
        <translation>Es klingelt (%1 von %2)</translation>
    </message>
    <message>
        <source>Greeting</source>
        <translation>Ansage</translation>
    </message>
    <message>
        <source>Recording %1 of %2</source>
        <translation>Aufnahme %1 von %2</translation>
    </message>
    <message>
        <source>Playing to the caller</source>
        <translation>Spielt dem Anrufer vor</translation>
    </message>
</context>
<context>
    <name>kestrin::Tray</name>
    <message>
        <source>&amp;Messages…</source>
        <translation>&amp;Nachrichten…</translation>
    </message>
</context>
<context>
    <name>kestrin::DesktopNotifier</name>
    <message>
        <source>Show messages</source>
        <translation>Nachrichten zeigen</translation>
    </message>
</context>
</TS>
