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
</TS>
