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
    <name>kestrin::BlockedCallersDialog</name>
    <message>
        <source>Blocked callers</source>
        <translation>Gesperrte Anrufer</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Hinzugefügt</translation>
    </message>
    <message>
        <source>Calls since</source>
        <translation>Anrufe seitdem</translation>
    </message>
    <message>
        <source>0301234567, or 0900* for every number that begins so</source>
        <translation>0301234567, oder 0900* für jede Nummer, die so beginnt</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>C&amp;hange</source>
        <translation>&amp;Ändern</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Block callers who &amp;withhold their number</source>
        <translation>Anrufer &amp;sperren, die ihre Nummer unterdrücken</translation>
    </message>
    <message>
        <source>N&amp;umber:</source>
        <translation>N&amp;ummer:</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
</context>
<context>
    <name>kestrin::CallHistory</name>
    <message>
        <source>1 missed call</source>
        <translation>1 verpasster Anruf</translation>
    </message>
    <message>
        <source>%1 missed calls</source>
        <translation>%1 verpasste Anrufe</translation>
    </message>
</context>
<context>
    <name>kestrin::CallListModel</name>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <source>Missed: no message</source>
        <translation>Verpasst: keine Nachricht</translation>
    </message>
    <message>
        <source>Missed: line busy</source>
        <translation>Verpasst: Leitung besetzt</translation>
    </message>
    <message>
        <source>Missed: machine off</source>
        <translation>Verpasst: Anrufbeantworter aus</translation>
    </message>
    <message>
        <source>Blocked</source>
        <translation>Gesperrt</translation>
    </message>
    <message>
        <source>Remote: played</source>
        <translation>Fernabfrage: abgehört</translation>
    </message>
    <message>
        <source>Remote: wrong code</source>
        <translation>Fernabfrage: falscher Code</translation>
    </message>
    <message>
        <source>Remote: locked out</source>
        <translation>Fernabfrage: gesperrt</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Wann</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
</context>
<context>
    <name>kestrin::CallsView</name>
    <message>
        <source>Calls</source>
        <translation>Anrufe</translation>
    </message>
    <message>
        <source>&amp;Block this caller</source>
        <translation>Diesen Anrufer s&amp;perren</translation>
    </message>
    <message>
        <source>Blocked &amp;callers…</source>
        <translation>Gesperrte &amp;Anrufer…</translation>
    </message>
    <message>
        <source>C&amp;lear history</source>
        <translation>Verlauf &amp;leeren</translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation>Verlauf leeren</translation>
    </message>
    <message>
        <source>Forget every call in the history? The messages stay.</source>
        <translation>Alle Anrufe im Verlauf vergessen? Die Nachrichten bleiben.</translation>
    </message>
</context>
<context>
    <name>kestrin::CommandLine</name>
    <message>
        <source>A telephone answering machine: answers calls on a SIP line, plays the greeting, records the caller&apos;s message, and plays the messages on the PC or to the owner calling in.</source>
        <translation>Ein Anrufbeantworter: nimmt Anrufe auf einer SIP-Leitung an, spielt die Ansage ab, zeichnet die Nachricht des Anrufers auf und spielt die Nachrichten am PC oder dem Besitzer am Telefon vor.</translation>
    </message>
    <message>
        <source>The folder that holds the greeting and the messages (default: $KESTRIN_HOME, else ~/.local/share/Kestrin).</source>
        <translation>Der Ordner mit der Ansage und den Nachrichten (Vorgabe: $KESTRIN_HOME, sonst ~/.local/share/Kestrin).</translation>
    </message>
    <message>
        <source>DIR</source>
        <translation>ORDNER</translation>
    </message>
    <message>
        <source>Switch the machine on once it has loaded, as a click on On would.</source>
        <translation>Schaltet den Anrufbeantworter nach dem Laden ein, wie ein Klick auf „Ein“.</translation>
    </message>
    <message>
        <source>Save pictures of the three windows and quit.</source>
        <translation>Speichert Bilder der drei Fenster und beendet das Programm.</translation>
    </message>
    <message>
        <source>Open the Messages window; in the Kestrin already running, if one is.</source>
        <translation>Öffnet das Fenster „Nachrichten“; in dem schon laufenden Kestrin, falls es eines gibt.</translation>
    </message>
    <message>
        <source>Open the Lines window, which adds and tests telephone lines; in the Kestrin already running, if one is.</source>
        <translation>Öffnet das Fenster „Leitungen“, das Telefonleitungen hinzufügt und testet; in dem schon laufenden Kestrin, falls es eines gibt.</translation>
    </message>
</context>
<context>
    <name>kestrin::DesktopNotifier</name>
    <message>
        <source>Show messages</source>
        <translation>Nachrichten zeigen</translation>
    </message>
</context>
<context>
    <name>kestrin::MachineStatus</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Playing to the caller</source>
        <translation>Spielt dem Anrufer vor</translation>
    </message>
    <message>
        <source>Recording %1 of %2</source>
        <translation>Aufnahme %1 von %2</translation>
    </message>
    <message>
        <source>Greeting</source>
        <translation>Ansage</translation>
    </message>
    <message>
        <source>Ringing (%1 of %2)</source>
        <translation>Es klingelt (%1 von %2)</translation>
    </message>
    <message>
        <source>On — waiting</source>
        <translation>Ein — wartet</translation>
    </message>
</context>
<context>
    <name>kestrin::MessageLength</name>
    <message>
        <source>from %1 to %2</source>
        <translation>von %1 bis %2</translation>
    </message>
</context>
<context>
    <name>kestrin::MessageListModel</name>
    <message>
        <source>not a WAV file</source>
        <translation>keine WAV-Datei</translation>
    </message>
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
</context>
<context>
    <name>kestrin::MessageWaiting</name>
    <message>
        <source>an unknown caller</source>
        <translation>einem unbekannten Anrufer</translation>
    </message>
    <message>
        <source>New message</source>
        <translation>Neue Nachricht</translation>
    </message>
    <message>
        <source>From %1</source>
        <translation>Von %1</translation>
    </message>
    <message>
        <source>Kestrin: no messages</source>
        <translation>Kestrin: keine Nachrichten</translation>
    </message>
    <message>
        <source>Kestrin: 1 message</source>
        <translation>Kestrin: 1 Nachricht</translation>
    </message>
    <message>
        <source>Kestrin: %1 messages</source>
        <translation>Kestrin: %1 Nachrichten</translation>
    </message>
</context>
<context>
    <name>kestrin::MessagesWindow</name>
    <message>
        <source>Listen in: </source>
        <translation>Mithören: </translation>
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
        <source>Double-click to see the messages</source>
        <translation>Doppelklick zeigt die Nachrichten</translation>
    </message>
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
        <source>Messages waiting</source>
        <translation>Wartende Nachrichten</translation>
    </message>
    <message>
        <source>Playing position</source>
        <translation>Abspielposition</translation>
    </message>
    <message>
        <source>&amp;New only</source>
        <translation>Nur &amp;neue</translation>
    </message>
    <message>
        <source>Show only the messages not yet heard to their end</source>
        <translation>Nur die Nachrichten zeigen, die noch nicht bis zum Ende gehört wurden</translation>
    </message>
    <message>
        <source>Li&amp;nes…</source>
        <translation>Lei&amp;tungen…</translation>
    </message>
    <message>
        <source>Calls</source>
        <translation>Anrufe</translation>
    </message>
    <message>
        <source>&amp;Block this caller</source>
        <translation>Diesen Anrufer s&amp;perren</translation>
    </message>
    <message>
        <source>The message of this call is no longer waiting.</source>
        <translation>Die Nachricht dieses Anrufs wartet nicht mehr.</translation>
    </message>
    <message>
        <source>The caller of this message left no number to block.</source>
        <translation>Der Anrufer dieser Nachricht hat keine Nummer hinterlassen, die sich sperren ließe.</translation>
    </message>
</context>
<context>
    <name>kestrin::Recovery</name>
    <message>
        <source>Can not read &quot;%1&quot;.</source>
        <translation>„%1“ kann nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>kestrin::RemoteAccess</name>
    <message>
        <source>an unknown caller</source>
        <translation>einem unbekannten Anrufer</translation>
    </message>
</context>
<context>
    <name>kestrin::RemoteAlerts</name>
    <message>
        <source>Someone keyed a wrong remote code — from %1</source>
        <translation>Jemand hat einen falschen Fernabfrage-Code eingegeben — von %1</translation>
    </message>
    <message>
        <source>Remote access is locked until %1.</source>
        <translation>Die Fernabfrage ist bis %1 gesperrt.</translation>
    </message>
    <message>
        <source>Remote access locked until %1</source>
        <translation>Fernabfrage gesperrt bis %1</translation>
    </message>
</context>
<context>
    <name>kestrin::StartUp</name>
    <message>
        <source>To serve calls without a desktop, start it as: QT_QPA_PLATFORM=offscreen kestrin --switch-on</source>
        <translation>Um Anrufe ohne Desktop anzunehmen, starten Sie es so: QT_QPA_PLATFORM=offscreen kestrin --switch-on</translation>
    </message>
    <message>
        <source>cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set.</source>
        <translation>die Anzeige kann nicht geöffnet werden: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt.</translation>
    </message>
    <message>
        <source>cannot open the X display &quot;%1&quot;.</source>
        <translation>die X-Anzeige „%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>cannot open the Wayland display &quot;%1&quot;.</source>
        <translation>die Wayland-Anzeige „%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Kestrin cannot write to its folder
%1

It keeps the greeting and the messages there. Make the folder writable, or start Kestrin with --home and a folder it can write to.</source>
        <translation>Kestrin kann nicht in seinen Ordner schreiben
%1

Dort liegen die Ansage und die Nachrichten. Machen Sie den Ordner beschreibbar, oder starten Sie Kestrin mit --home und einem Ordner, in den es schreiben kann.</translation>
    </message>
</context>
<context>
    <name>kestrin::TapiEvents</name>
    <message>
        <source>DTMF Event: </source>
        <translation>DTMF-Ereignis: </translation>
    </message>
</context>
<context>
    <name>kestrin::Tray</name>
    <message>
        <source>&amp;Messages…</source>
        <translation>&amp;Nachrichten…</translation>
    </message>
    <message>
        <source>&amp;Show Kestrin</source>
        <translation>Kestrin &amp;zeigen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Lines…</source>
        <translation>&amp;Leitungen…</translation>
    </message>
    <message>
        <source>No new messages</source>
        <translation>Keine neuen Nachrichten</translation>
    </message>
    <message>
        <source>1 new message</source>
        <translation>1 neue Nachricht</translation>
    </message>
    <message>
        <source>%1 new messages</source>
        <translation>%1 neue Nachrichten</translation>
    </message>
    <message>
        <source>Missed call</source>
        <translation>Verpasster Anruf</translation>
    </message>
    <message>
        <source>Kestrin: 1 new message</source>
        <translation>Kestrin: 1 neue Nachricht</translation>
    </message>
    <message>
        <source>Kestrin: %1 new messages</source>
        <translation>Kestrin: %1 neue Nachrichten</translation>
    </message>
    <message>
        <source>Kestrin: %1 messages, %2 new</source>
        <translation>Kestrin: %1 Nachrichten, %2 neu</translation>
    </message>
</context>
<context>
    <name>kestrin::WaveFile</name>
    <message>
        <source>Can not read the recording &quot;%1&quot;: %2</source>
        <translation>Die Aufnahme „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The recording &quot;%1&quot; is too long for a WAV file.</source>
        <translation>Die Aufnahme „%1“ ist zu lang für eine WAV-Datei.</translation>
    </message>
    <message>
        <source>Can not write &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The recording &quot;%1&quot; ended early.</source>
        <translation>Die Aufnahme „%1“ endet zu früh.</translation>
    </message>
</context>
<context>
    <name>kestrin::basLine</name>
    <message>
        <source>Can not init TAPI 2.1</source>
        <translation>TAPI 2.1 kann nicht initialisiert werden</translation>
    </message>
    <message>
        <source>Can not open legacy line %1</source>
        <translation>Die alte Leitung %1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Can not get device id for %1</source>
        <translation>Die Gerätekennung für %1 ist nicht zu ermitteln</translation>
    </message>
</context>
<context>
    <name>kestrin::basStream</name>
    <message>
        <source>Can not write &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>An unsaved recording in &quot;%1&quot; is in the way.</source>
        <translation>Eine ungesicherte Aufnahme in „%1“ ist im Weg.</translation>
    </message>
    <message>
        <source>Can not open &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Another recording uses &quot;%1&quot;.</source>
        <translation>Eine andere Aufnahme benutzt „%1“.</translation>
    </message>
    <message>
        <source>No recording is open.</source>
        <translation>Keine Aufnahme ist offen.</translation>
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
    <message>
        <source>Recording %1:%2</source>
        <translation>Aufnahme %1:%2</translation>
    </message>
</context>
<context>
    <name>kestrin::dlgSetup</name>
    <message>
        <source>Setup</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>&amp;Max. Message Length:</source>
        <translation>&amp;Längste Nachricht:</translation>
    </message>
    <message>
        <source>&amp;Rings To Answer:</source>
        <translation>&amp;Annahme nach:</translation>
    </message>
    <message>
        <source>&amp;Toll Saver Rings:</source>
        <translation>&amp;Gebührensparer:</translation>
    </message>
    <message>
        <source>Remote &amp;Code:</source>
        <translation>Fernabfrage-&amp;Code:</translation>
    </message>
    <message>
        <source>Telephone line</source>
        <translation>Telefonleitung</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The line %1 offers no capabilities.</source>
        <translation>Die Leitung %1 bietet keine Fähigkeiten an.</translation>
    </message>
    <message>
        <source>The remote code is made of the digits 0 to 9 only, at most %1 of them.</source>
        <translation>Der Fernabfrage-Code besteht nur aus den Ziffern 0 bis 9, höchstens %1 davon.</translation>
    </message>
    <message>
        <source>Short: easy to guess</source>
        <translation>Kurz: leicht zu erraten</translation>
    </message>
    <message>
        <source>Rings To Answer and Toll Saver Rings must be whole numbers from -32768 to 32767.</source>
        <translation>„Annahme nach“ und „Gebührensparer“ müssen ganze Zahlen von -32768 bis 32767 sein.</translation>
    </message>
    <message>
        <source>Max. Message Length must be a whole number of seconds %1.</source>
        <translation>„Längste Nachricht“ muss eine ganze Zahl von Sekunden %1 sein.</translation>
    </message>
    <message>
        <source>Toll Saver Rings &gt; Rings To Answer</source>
        <translation>Gebührensparer &gt; Annahme nach</translation>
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
        <translation>Se&amp;tup</translation>
    </message>
    <message>
        <source>&amp;On</source>
        <translation>&amp;Ein</translation>
    </message>
    <message>
        <source>&amp;Repeat</source>
        <translation>E&amp;rneut</translation>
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
        <translation>Ansa&amp;ge</translation>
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
    <message>
        <source>from -32768 to 32767</source>
        <translation>von -32768 bis 32767</translation>
    </message>
    <message>
        <source>The setting %1 holds %2, which is not a whole number %3.<byte value="xd"/>Choose Setup to correct it.</source>
        <translation>Die Einstellung %1 enthält %2, das ist keine ganze Zahl %3.<byte value="xd"/>Korrigieren Sie sie unter Setup.</translation>
    </message>
    <message>
        <source>Can not find selected device, choose Setup</source>
        <translation>Das gewählte Gerät ist nicht zu finden, wählen Sie Setup</translation>
    </message>
    <message>
        <source>Registering for receiving calls failed.<byte value="xd"/>If you have a data modem, replace it with a voice modem. Quit the app and try again.</source>
        <translation>Die Anmeldung für ankommende Anrufe ist fehlgeschlagen.<byte value="xd"/>Wenn Sie ein Datenmodem haben, ersetzen Sie es durch ein Sprachmodem. Beenden Sie das Programm und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>PlayFIle Failed: </source>
        <translation>Wiedergabe fehlgeschlagen: </translation>
    </message>
    <message>
        <source>PlayFile Failed: </source>
        <translation>Wiedergabe fehlgeschlagen: </translation>
    </message>
    <message>
        <source>Message not recorded</source>
        <translation>Nachricht nicht aufgezeichnet</translation>
    </message>
    <message>
        <source>RecordFile Failed: </source>
        <translation>Aufnahme fehlgeschlagen: </translation>
    </message>
    <message>
        <source>Message not saved</source>
        <translation>Nachricht nicht gespeichert</translation>
    </message>
    <message>
        <source>SaveWaveFile Failed: %1 The message is kept and saved at the next start.</source>
        <translation>Speichern fehlgeschlagen: %1 Die Nachricht bleibt erhalten und wird beim nächsten Start gespeichert.</translation>
    </message>
    <message>
        <source>SaveWaveFile Failed: %1 The greeting was not changed. The recording is kept as %2.</source>
        <translation>Speichern fehlgeschlagen: %1 Die Ansage ist unverändert. Die Aufnahme bleibt als %2 erhalten.</translation>
    </message>
    <message>
        <source>Recovering a recording failed: %1 It is kept for the next start.</source>
        <translation>Eine Aufnahme konnte nicht wiederhergestellt werden: %1 Sie bleibt für den nächsten Start erhalten.</translation>
    </message>
    <message>
        <source>The call cannot be answered.</source>
        <translation>Der Anruf kann nicht angenommen werden.</translation>
    </message>
    <message>
        <source>The call cannot be disconnected.</source>
        <translation>Der Anruf kann nicht beendet werden.</translation>
    </message>
    <message>
        <source>not registered: %1</source>
        <translation>nicht angemeldet: %1</translation>
    </message>
    <message>
        <source>The setting Secret holds a value, which is not a remote code of the digits 0 to 9 (at most %1 of them).<byte value="xd"/>Choose Setup to correct it.</source>
        <translation>Die Einstellung Secret enthält einen Wert, der kein Fernabfrage-Code aus den Ziffern 0 bis 9 (höchstens %1 davon) ist.<byte value="xd"/>Korrigieren Sie sie unter Setup.</translation>
    </message>
</context>
<context>
    <name>kestrin::lines::LinesWindow</name>
    <message>
        <source>Lines</source>
        <translation>Leitungen</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>&amp;Add provider…</source>
        <translation>Anbieter &amp;hinzufügen…</translation>
    </message>
    <message>
        <source>Add &amp;modem…</source>
        <translation>&amp;Modem hinzufügen…</translation>
    </message>
    <message>
        <source>&amp;Edit…</source>
        <translation>&amp;Bearbeiten…</translation>
    </message>
    <message>
        <source>Re&amp;move…</source>
        <translation>&amp;Entfernen…</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>voice modem</source>
        <translation>Sprachmodem</translation>
    </message>
    <message>
        <source>SIP provider</source>
        <translation>SIP-Anbieter</translation>
    </message>
    <message>
        <source>local SIP</source>
        <translation>lokales SIP</translation>
    </message>
    <message>
        <source>not in use until Kestrin starts again</source>
        <translation>erst nach einem Neustart von Kestrin in Gebrauch</translation>
    </message>
    <message>
        <source>registered</source>
        <translation>angemeldet</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>bereit</translation>
    </message>
    <message>
        <source>registering</source>
        <translation>meldet sich an</translation>
    </message>
    <message>
        <source>not registered: %1</source>
        <translation>nicht angemeldet: %1</translation>
    </message>
    <message>
        <source>lines.ini was changed outside this window. Reload it to see the change; nothing here overwrites it.</source>
        <translation>lines.ini wurde außerhalb dieses Fensters geändert. Laden Sie die Datei neu, um die Änderung zu sehen; dieses Fenster überschreibt sie nicht.</translation>
    </message>
    <message>
        <source>lines.ini was changed outside this window since it was read, so nothing was saved. Reload it and make the change again.</source>
        <translation>lines.ini wurde seit dem Lesen außerhalb dieses Fensters geändert, daher wurde nichts gespeichert. Laden Sie die Datei neu und nehmen Sie die Änderung noch einmal vor.</translation>
    </message>
    <message>
        <source>lines.ini cannot be written: %1</source>
        <translation>lines.ini kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Add a SIP provider</source>
        <translation>Einen SIP-Anbieter hinzufügen</translation>
    </message>
    <message>
        <source>Edit the line &quot;%1&quot;</source>
        <translation>Die Leitung „%1“ bearbeiten</translation>
    </message>
    <message>
        <source>The modem line &quot;%1&quot; is saved; Kestrin uses it when it starts again.</source>
        <translation>Die Modemleitung „%1“ ist gespeichert; Kestrin benutzt sie nach dem nächsten Start.</translation>
    </message>
    <message>
        <source>The machine is on the line &quot;%1&quot;: switch it off before you remove the line.</source>
        <translation>Der Anrufbeantworter ist auf der Leitung „%1“: Schalten Sie ihn aus, bevor Sie die Leitung entfernen.</translation>
    </message>
    <message>
        <source>Remove a line</source>
        <translation>Eine Leitung entfernen</translation>
    </message>
    <message>
        <source>Remove the line &quot;%1&quot; from lines.ini?</source>
        <translation>Die Leitung „%1“ aus lines.ini entfernen?</translation>
    </message>
    <message>
        <source>The password is kept in lines.ini, readable by you only.</source>
        <translation>Das Passwort steht in lines.ini, nur für Sie lesbar.</translation>
    </message>
    <message>
        <source>The password is in the keyring.</source>
        <translation>Das Passwort liegt im Schlüsselbund.</translation>
    </message>
    <message>
        <source>The password is kept in lines.ini, readable by you only: %1.</source>
        <translation>Das Passwort steht in lines.ini, nur für Sie lesbar: %1.</translation>
    </message>
    <message>
        <source>The change is saved; the line uses it when Kestrin starts again.</source>
        <translation>Die Änderung ist gespeichert; die Leitung übernimmt sie nach dem nächsten Start von Kestrin.</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; is saved and ready: Setup lists it.</source>
        <translation>Die Leitung „%1“ ist gespeichert und bereit: Setup führt sie auf.</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; is saved; Kestrin uses it when it starts again.</source>
        <translation>Die Leitung „%1“ ist gespeichert; Kestrin benutzt sie nach dem nächsten Start.</translation>
    </message>
    <message>
        <source>changed: the change applies at the next switch-on</source>
        <translation>geändert: die Änderung gilt ab dem nächsten Einschalten</translation>
    </message>
    <message>
        <source>The modem line &quot;%1&quot; is saved and ready: Setup lists it.</source>
        <translation>Die Modemleitung „%1“ ist gespeichert und bereit: Setup führt sie auf.</translation>
    </message>
    <message>
        <source>The change is saved and in use.</source>
        <translation>Die Änderung ist gespeichert und in Gebrauch.</translation>
    </message>
    <message>
        <source>The machine is on the line &quot;%1&quot;: the change is saved, and applies when the machine is next switched on.</source>
        <translation>Der Anrufbeantworter ist auf der Leitung „%1“: Die Änderung ist gespeichert und gilt, sobald er das nächste Mal eingeschaltet wird.</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; is removed; Setup no longer lists it.</source>
        <translation>Die Leitung „%1“ ist entfernt; Setup führt sie nicht mehr auf.</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; is removed.</source>
        <translation>Die Leitung „%1“ ist entfernt.</translation>
    </message>
    <message>
        <source>The change to the line &quot;%1&quot; is in use now.</source>
        <translation>Die Änderung der Leitung „%1“ ist jetzt in Gebrauch.</translation>
    </message>
    <message>
        <source>in use once the machine is switched on</source>
        <translation>in Gebrauch, sobald der Anrufbeantworter eingeschaltet wird</translation>
    </message>
    <message>
        <source>The password stays in the keyring: %1.</source>
        <translation>Das Passwort bleibt im Schlüsselbund: %1.</translation>
    </message>
    <message>
        <source>the keyring holds an empty password</source>
        <translation>der Schlüsselbund enthält ein leeres Passwort</translation>
    </message>
</context>
<context>
    <name>kestrin::lines::ModemForm</name>
    <message>
        <source>Voice modem</source>
        <translation>Sprachmodem</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Device:</source>
        <translation>&amp;Gerät:</translation>
    </message>
    <message>
        <source>&amp;Probe</source>
        <translation>&amp;Prüfen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>no device chosen</source>
        <translation>kein Gerät gewählt</translation>
    </message>
    <message>
        <source>the name is empty</source>
        <translation>der Name ist leer</translation>
    </message>
    <message>
        <source>Asking the modem at %1…</source>
        <translation>Frage das Modem an %1…</translation>
    </message>
    <message>
        <source>A line cannot use it: %1.</source>
        <translation>Eine Leitung kann es nicht benutzen: %1.</translation>
    </message>
    <message>
        <source>%1: voice mode, %2; compressions: %3. A line uses %4.</source>
        <translation>%1: Sprachmodus, %2; Kompressionen: %3. Eine Leitung benutzt %4.</translation>
    </message>
    <message>
        <source>a modem</source>
        <translation>ein Modem</translation>
    </message>
    <message>
        <source>caller ID</source>
        <translation>Rufnummernanzeige</translation>
    </message>
    <message>
        <source>no caller ID</source>
        <translation>keine Rufnummernanzeige</translation>
    </message>
</context>
<context>
    <name>kestrin::lines::ProviderForm</name>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>The line&apos;s name, as Setup lists it.</source>
        <translation>Der Name der Leitung, wie Setup sie aufführt.</translation>
    </message>
    <message>
        <source>&amp;Provider:</source>
        <translation>&amp;Anbieter:</translation>
    </message>
    <message>
        <source>Your provider&apos;s domain or registrar, e.g. sip.example.com.</source>
        <translation>Die Domain oder der Registrar Ihres Anbieters, z. B. sip.example.com.</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>Your user name at the provider, often your number.</source>
        <translation>Ihr Benutzername beim Anbieter, oft Ihre Nummer.</translation>
    </message>
    <message>
        <source>Pass&amp;word:</source>
        <translation>Pass&amp;wort:</translation>
    </message>
    <message>
        <source>The password the provider gave you.</source>
        <translation>Das Passwort, das Ihnen der Anbieter gegeben hat.</translation>
    </message>
    <message>
        <source>Sign-in name:</source>
        <translation>Anmeldename:</translation>
    </message>
    <message>
        <source>The name to sign in with, when it differs from the user name.</source>
        <translation>Der Name für die Anmeldung, wenn er sich vom Benutzernamen unterscheidet.</translation>
    </message>
    <message>
        <source>Outbound proxy:</source>
        <translation>Ausgehender Proxy:</translation>
    </message>
    <message>
        <source>A proxy every request goes through, e.g. sip:proxy.example.com:5060.</source>
        <translation>Ein Proxy, über den jede Anfrage geht, z. B. sip:proxy.example.com:5060.</translation>
    </message>
    <message>
        <source>Transport:</source>
        <translation>Transport:</translation>
    </message>
    <message>
        <source>udp, tcp or tls (default: udp, or what the provider&apos;s address asks for).</source>
        <translation>udp, tcp oder tls (Vorgabe: udp, oder was die Adresse des Anbieters verlangt).</translation>
    </message>
    <message>
        <source>Encrypted audio:</source>
        <translation>Verschlüsselter Ton:</translation>
    </message>
    <message>
        <source>off, offer or require: encrypt a call&apos;s audio never, when the caller offers it, or always (default off); use it over tls.</source>
        <translation>off, offer oder require: den Ton eines Anrufs nie, wenn der Anrufer es anbietet, oder immer verschlüsseln (Vorgabe off); über tls zu benutzen.</translation>
    </message>
    <message>
        <source>Listen on:</source>
        <translation>Empfangen auf:</translation>
    </message>
    <message>
        <source>The local address and port for SIP, e.g. 0.0.0.0:5070.</source>
        <translation>Die lokale Adresse und der Port für SIP, z. B. 0.0.0.0:5070.</translation>
    </message>
    <message>
        <source>Registration lasts:</source>
        <translation>Anmeldung gilt:</translation>
    </message>
    <message>
        <source>Seconds, at least 60 (default 3600).</source>
        <translation>Sekunden, mindestens 60 (Vorgabe 3600).</translation>
    </message>
    <message>
        <source>Keep-alive:</source>
        <translation>Keep-alive:</translation>
    </message>
    <message>
        <source>Seconds between keep-alives that keep a router passing calls (default 25; 0 = off).</source>
        <translation>Sekunden zwischen Keep-alives, die einen Router Anrufe durchlassen lassen (Vorgabe 25; 0 = aus).</translation>
    </message>
    <message>
        <source>Audio ports:</source>
        <translation>Audio-Ports:</translation>
    </message>
    <message>
        <source>Local UDP ports for the audio, e.g. 10000-20000.</source>
        <translation>Lokale UDP-Ports für den Ton, z. B. 10000-20000.</translation>
    </message>
    <message>
        <source>Calls from anyone:</source>
        <translation>Anrufe von jedem:</translation>
    </message>
    <message>
        <source>yes: take calls from anyone, not only through the provider (default no).</source>
        <translation>yes: Anrufe von jedem annehmen, nicht nur über den Anbieter (Vorgabe no).</translation>
    </message>
    <message>
        <source>Registration wait:</source>
        <translation>Wartezeit der Anmeldung:</translation>
    </message>
    <message>
        <source>Seconds to wait for the provider&apos;s answer (default 5).</source>
        <translation>Sekunden, die auf die Antwort des Anbieters gewartet wird (Vorgabe 5).</translation>
    </message>
    <message>
        <source>Try again after:</source>
        <translation>Neuer Versuch nach:</translation>
    </message>
    <message>
        <source>Seconds before a failed registration is tried again, first and longest (default 30-600).</source>
        <translation>Sekunden, bis eine gescheiterte Anmeldung erneut versucht wird, erstes und längstes Mal (Vorgabe 30-600).</translation>
    </message>
    <message>
        <source>Silent caller:</source>
        <translation>Stiller Anrufer:</translation>
    </message>
    <message>
        <source>Seconds without any sound from a caller before the call ends (default 60).</source>
        <translation>Sekunden ohne jeden Ton vom Anrufer, bevor der Anruf endet (Vorgabe 60).</translation>
    </message>
    <message>
        <source>Ring every:</source>
        <translation>Klingeln alle:</translation>
    </message>
    <message>
        <source>Seconds between rings (default 6).</source>
        <translation>Sekunden zwischen zwei Klingelzeichen (Vorgabe 6).</translation>
    </message>
    <message>
        <source>SIP provider</source>
        <translation>SIP-Anbieter</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Erweitert</translation>
    </message>
    <message>
        <source>Keep the password in the desktop&apos;s &amp;keyring</source>
        <translation>Das Passwort im Sch&amp;lüsselbund des Desktops aufbewahren</translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation>&amp;Testen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>kept in the keyring</source>
        <translation>im Schlüsselbund aufbewahrt</translation>
    </message>
    <message>
        <source>The password is in the keyring; type one here to change it.</source>
        <translation>Das Passwort liegt im Schlüsselbund; geben Sie hier ein neues ein, um es zu ändern.</translation>
    </message>
    <message>
        <source>The password is in lines.ini. Tick the box to move it to the keyring.</source>
        <translation>Das Passwort steht in lines.ini. Setzen Sie das Häkchen, um es in den Schlüsselbund zu verschieben.</translation>
    </message>
    <message>
        <source>the provider is missing</source>
        <translation>der Anbieter fehlt</translation>
    </message>
    <message>
        <source>Registering with %1…</source>
        <translation>Anmeldung bei %1…</translation>
    </message>
    <message>
        <source>not registered: no answer within %1 s</source>
        <translation>nicht angemeldet: keine Antwort innerhalb von %1 s</translation>
    </message>
    <message>
        <source>registered</source>
        <translation>angemeldet</translation>
    </message>
    <message>
        <source>not registered: %1</source>
        <translation>nicht angemeldet: %1</translation>
    </message>
    <message>
        <source>Reading the password from the keyring…</source>
        <translation>Lese das Passwort aus dem Schlüsselbund…</translation>
    </message>
    <message>
        <source>not tested: %1</source>
        <translation>nicht getestet: %1</translation>
    </message>
    <message>
        <source>the keyring holds an empty password</source>
        <translation>der Schlüsselbund enthält ein leeres Passwort</translation>
    </message>
</context>
<context>
    <name>platform::desktop::Keyring</name>
    <message>
        <source>the keyring is locked</source>
        <translation>der Schlüsselbund ist gesperrt</translation>
    </message>
    <message>
        <source>the keyring holds no password for it</source>
        <translation>der Schlüsselbund enthält kein Passwort dafür</translation>
    </message>
    <message>
        <source>the keyring refused access: %1</source>
        <translation>der Schlüsselbund hat den Zugriff verweigert: %1</translation>
    </message>
    <message>
        <source>no keyring answers</source>
        <translation>kein Schlüsselbund antwortet</translation>
    </message>
    <message>
        <source>no keyring answers: %1</source>
        <translation>kein Schlüsselbund antwortet: %1</translation>
    </message>
</context>
<context>
    <name>platform::sound::AlsaBackend</name>
    <message>
        <source>ALSA&apos;s configuration cannot be read.</source>
        <translation>ALSAs Konfiguration kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No sound playback device was found.</source>
        <translation>Es wurde kein Wiedergabegerät gefunden.</translation>
    </message>
    <message>
        <source>No sound capture device was found.</source>
        <translation>Es wurde kein Aufnahmegerät gefunden.</translation>
    </message>
</context>
<context>
    <name>platform::sound::AlsaDevices</name>
    <message>
        <source>The sound device cannot be waited for (%1).</source>
        <translation>Auf das Tongerät kann nicht gewartet werden (%1).</translation>
    </message>
    <message>
        <source>The sound device &quot;%1&quot; cannot record (%2).</source>
        <translation>Das Tongerät „%1“ kann nicht aufnehmen (%2).</translation>
    </message>
    <message>
        <source>No sound playback device</source>
        <translation>Kein Wiedergabegerät</translation>
    </message>
    <message>
        <source>No sound capture device</source>
        <translation>Kein Aufnahmegerät</translation>
    </message>
</context>
<context>
    <name>platform::sound::AlsaModule</name>
    <message>
        <source>%1 has no ALSA backend</source>
        <translation>%1 enthält kein ALSA-Backend</translation>
    </message>
    <message>
        <source>the ALSA module is not installed</source>
        <translation>das ALSA-Modul ist nicht installiert</translation>
    </message>
</context>
<context>
    <name>platform::sound::AlsaPcm</name>
    <message>
        <source>The sound device &quot;%1&quot; cannot %2 (%3).</source>
        <translation>Das Tongerät „%1“ kann nicht %2 (%3).</translation>
    </message>
    <message>
        <source>record</source>
        <translation>aufnehmen</translation>
    </message>
    <message>
        <source>play</source>
        <translation>abspielen</translation>
    </message>
</context>
<context>
    <name>platform::sound::CaptureBuffer</name>
    <message>
        <source>The capture format is not supported (8000 Hz mono PCM only).</source>
        <translation>Das Aufnahmeformat wird nicht unterstützt (nur 8000 Hz Mono-PCM).</translation>
    </message>
    <message>
        <source>The capture device refuses %1-bit samples.</source>
        <translation>Das Aufnahmegerät nimmt keine %1-Bit-Samples an.</translation>
    </message>
    <message>
        <source>Invalid capture buffer size %1.</source>
        <translation>Ungültige Größe %1 des Aufnahmepuffers.</translation>
    </message>
    <message>
        <source>Notifications cannot change while capturing.</source>
        <translation>Benachrichtigungen können während der Aufnahme nicht geändert werden.</translation>
    </message>
    <message>
        <source>Notification offset %1 lies outside the capture buffer.</source>
        <translation>Die Benachrichtigungsposition %1 liegt außerhalb des Aufnahmepuffers.</translation>
    </message>
    <message>
        <source>Invalid capture buffer read (%1, %2).</source>
        <translation>Ungültiges Lesen aus dem Aufnahmepuffer (%1, %2).</translation>
    </message>
</context>
<context>
    <name>platform::sound::PcSound</name>
    <message>
        <source>No sound playback device</source>
        <translation>Kein Wiedergabegerät</translation>
    </message>
    <message>
        <source>No sound capture device</source>
        <translation>Kein Aufnahmegerät</translation>
    </message>
    <message>
        <source>No sound server answers (%1), and ALSA is not available (%2).</source>
        <translation>Kein Tonserver antwortet (%1), und ALSA ist nicht verfügbar (%2).</translation>
    </message>
</context>
<context>
    <name>platform::sound::PcmData</name>
    <message>
        <source>File not found: %1</source>
        <translation>Datei nicht gefunden: %1</translation>
    </message>
    <message>
        <source>%1 is not a playable WAV file (%2).</source>
        <translation>%1 ist keine abspielbare WAV-Datei (%2).</translation>
    </message>
    <message>
        <source>%1 is not a playable WAV file (mono or stereo WAV expected).</source>
        <translation>%1 ist keine abspielbare WAV-Datei (erwartet wird Mono- oder Stereo-WAV).</translation>
    </message>
</context>
<context>
    <name>platform::sound::PulseBackend</name>
    <message>
        <source>Default sound output</source>
        <translation>Standard-Tonausgabe</translation>
    </message>
    <message>
        <source>Default sound input</source>
        <translation>Standard-Toneingabe</translation>
    </message>
</context>
<context>
    <name>platform::sound::PulseContext</name>
    <message>
        <source>libpulse could not start</source>
        <translation>libpulse konnte nicht starten</translation>
    </message>
    <message>
        <source>libpulse could not start its thread</source>
        <translation>libpulse konnte seinen Thread nicht starten</translation>
    </message>
    <message>
        <source>the sound server did not answer</source>
        <translation>der Tonserver hat nicht geantwortet</translation>
    </message>
</context>
<context>
    <name>platform::sound::PulseStreams</name>
    <message>
        <source>The sound device &quot;%1&quot; cannot %2 (%3).</source>
        <translation>Das Tongerät „%1“ kann nicht %2 (%3).</translation>
    </message>
    <message>
        <source>the sound server did not answer</source>
        <translation>der Tonserver hat nicht geantwortet</translation>
    </message>
    <message>
        <source>The sound device &quot;%1&quot; cannot play %2 Hz with %3 channel(s).</source>
        <translation>Das Tongerät „%1“ kann %2 Hz mit %3 Kanal/Kanälen nicht abspielen.</translation>
    </message>
    <message>
        <source>The sound device &quot;%1&quot; cannot play (%2).</source>
        <translation>Das Tongerät „%1“ kann nicht abspielen (%2).</translation>
    </message>
    <message>
        <source>the sound server has gone</source>
        <translation>der Tonserver ist nicht mehr da</translation>
    </message>
    <message>
        <source>play</source>
        <translation>abspielen</translation>
    </message>
    <message>
        <source>The sound device &quot;%1&quot; cannot record (%2).</source>
        <translation>Das Tongerät „%1“ kann nicht aufnehmen (%2).</translation>
    </message>
    <message>
        <source>record</source>
        <translation>aufnehmen</translation>
    </message>
</context>
<context>
    <name>platform::sound::Resampler</name>
    <message>
        <source>Cannot convert sound to %1 Hz with %2 channels.</source>
        <translation>Der Ton kann nicht in %1 Hz mit %2 Kanälen umgewandelt werden.</translation>
    </message>
    <message>
        <source>A sound at %1 Hz cannot be converted to the %2 Hz the device plays.</source>
        <translation>Ein Ton mit %1 Hz kann nicht in die %2 Hz umgewandelt werden, die das Gerät abspielt.</translation>
    </message>
    <message>
        <source>The sample-rate converter could not be set up (%1).</source>
        <translation>Der Abtastratenwandler konnte nicht eingerichtet werden (%1).</translation>
    </message>
</context>
<context>
    <name>platform::sound::SoundService</name>
    <message>
        <source>No sound playback device is available.</source>
        <translation>Kein Wiedergabegerät ist verfügbar.</translation>
    </message>
    <message>
        <source>No sound playback device has the identifier %1.</source>
        <translation>Kein Wiedergabegerät hat die Kennung %1.</translation>
    </message>
    <message>
        <source>No sound capture device is available.</source>
        <translation>Kein Aufnahmegerät ist verfügbar.</translation>
    </message>
    <message>
        <source>No sound capture device has the identifier %1.</source>
        <translation>Kein Aufnahmegerät hat die Kennung %1.</translation>
    </message>
</context>
<context>
    <name>platform::telephony::LinesIni</name>
    <message>
        <source>the port is not a number from 1 to 65535</source>
        <translation>der Port ist keine Zahl von 1 bis 65535</translation>
    </message>
    <message>
        <source>not a number of seconds from %1 to %2</source>
        <translation>keine Zahl von Sekunden von %1 bis %2</translation>
    </message>
    <message>
        <source>not a range such as %1-%2 within %1 to %2</source>
        <translation>kein Bereich wie %1-%2 zwischen %1 und %2</translation>
    </message>
    <message>
        <source>neither yes nor no</source>
        <translation>weder yes noch no</translation>
    </message>
    <message>
        <source>no such key</source>
        <translation>diesen Schlüssel gibt es nicht</translation>
    </message>
    <message>
        <source>line %1, key &quot;%2&quot;: %3</source>
        <translation>Zeile %1, Schlüssel „%2“: %3</translation>
    </message>
    <message>
        <source>line %1: neither a [group] nor a key=value</source>
        <translation>Zeile %1: weder eine [Gruppe] noch ein Schlüssel=Wert</translation>
    </message>
    <message>
        <source>comes before the first [group]</source>
        <translation>steht vor der ersten [Gruppe]</translation>
    </message>
</context>
<context>
    <name>platform::telephony::LinesWriter</name>
    <message>
        <source>cannot make the folder %1</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>platform::telephony::TAPI</name>
    <message>
        <source>The telephony object is already initialised.</source>
        <translation>Das Telefonie-Objekt ist schon initialisiert.</translation>
    </message>
    <message>
        <source>The telephony object is not initialised.</source>
        <translation>Das Telefonie-Objekt ist nicht initialisiert.</translation>
    </message>
    <message>
        <source>No address to register on.</source>
        <translation>Keine Adresse für die Anmeldung.</translation>
    </message>
    <message>
        <source>The address &quot;%1&quot; cannot take calls of these media types.</source>
        <translation>Die Adresse „%1“ kann keine Anrufe dieser Medientypen annehmen.</translation>
    </message>
    <message>
        <source>No registration with the cookie %1.</source>
        <translation>Keine Anmeldung mit der Kennung %1.</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::CallSession</name>
    <message>
        <source>The call is not offering.</source>
        <translation>Der Anruf wird nicht mehr angeboten.</translation>
    </message>
    <message>
        <source>The call&apos;s session description cannot be made.</source>
        <translation>Die Sitzungsbeschreibung des Anrufs kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>The call cannot be answered: %1</source>
        <translation>Der Anruf kann nicht angenommen werden: %1</translation>
    </message>
    <message>
        <source>The call has no audio to send the tones in.</source>
        <translation>Der Anruf hat keinen Ton, in dem die Töne gesendet werden könnten.</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::LineAgent</name>
    <message>
        <source>The line &quot;%1&quot; has no valid address to listen on (%2).</source>
        <translation>Die Leitung „%1“ hat keine gültige Adresse zum Empfangen (%2).</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; cannot listen on %2 port %3: %4</source>
        <translation>Die Leitung „%1“ kann nicht auf %2 Port %3 empfangen: %4</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; cannot use TLS: %2</source>
        <translation>Die Leitung „%1“ kann TLS nicht benutzen: %2</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::LineRegistration</name>
    <message>
        <source>no answer within %1 s</source>
        <translation>keine Antwort innerhalb von %1 s</translation>
    </message>
    <message>
        <source>cannot resolve %1</source>
        <translation>%1 kann nicht aufgelöst werden</translation>
    </message>
    <message>
        <source>the connection to the registrar was lost: %1</source>
        <translation>die Verbindung zum Registrar ist abgebrochen: %1</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::LinesConfig</name>
    <message>
        <source>the name is empty</source>
        <translation>der Name ist leer</translation>
    </message>
    <message>
        <source>no address or port</source>
        <translation>keine Adresse und kein Port</translation>
    </message>
    <message>
        <source>not a number of seconds from 0 (off) to 3600</source>
        <translation>keine Zahl von Sekunden von 0 (aus) bis 3600</translation>
    </message>
    <message>
        <source>not a whole number of seconds of at least 60</source>
        <translation>keine ganze Zahl von mindestens 60 Sekunden</translation>
    </message>
    <message>
        <source>line &quot;%1&quot;: a registrar without a user</source>
        <translation>Leitung „%1“: ein Registrar ohne Benutzer</translation>
    </message>
    <message>
        <source>The file %1 cannot be read as written, so no telephone line of it is used:<byte value="xd"/>%2<byte value="xd"/>Correct the file and start Kestrin again.</source>
        <translation>Die Datei %1 kann so, wie sie geschrieben ist, nicht gelesen werden; keine ihrer Telefonleitungen wird benutzt:<byte value="xd"/>%2<byte value="xd"/>Korrigieren Sie die Datei und starten Sie Kestrin neu.</translation>
    </message>
    <message>
        <source>no [group], so no line</source>
        <translation>keine [Gruppe], also keine Leitung</translation>
    </message>
    <message>
        <source>asks for transport %1, but the line already uses %2</source>
        <translation>verlangt den Transport %1, aber die Leitung benutzt schon %2</translation>
    </message>
    <message>
        <source>not a SIP address such as %1</source>
        <translation>keine SIP-Adresse wie %1</translation>
    </message>
    <message>
        <source>the transport is none of udp, tcp and tls</source>
        <translation>der Transport ist keiner von udp, tcp und tls</translation>
    </message>
    <message>
        <source>a sips: address travels over tls only</source>
        <translation>eine sips:-Adresse geht nur über tls</translation>
    </message>
    <message>
        <source>none of udp, tcp and tls</source>
        <translation>keiner von udp, tcp und tls</translation>
    </message>
    <message>
        <source>none of off, offer and require</source>
        <translation>keiner von off, offer und require</translation>
    </message>
    <message>
        <source>no file named</source>
        <translation>keine Datei dieses Namens</translation>
    </message>
    <message>
        <source>cannot read it: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>line &quot;%1&quot;: tls without a registrar</source>
        <translation>Leitung „%1“: tls ohne Registrar</translation>
    </message>
    <message>
        <source>line &quot;%1&quot;: a password in the file and keyring=yes</source>
        <translation>Leitung „%1“: ein Passwort in der Datei und keyring=yes</translation>
    </message>
    <message>
        <source>line &quot;%1&quot;: tls_ca on a line that does not use tls</source>
        <translation>Leitung „%1“: tls_ca auf einer Leitung ohne tls</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::SipCall</name>
    <message>
        <source>The call is already gone.</source>
        <translation>Der Anruf ist schon beendet.</translation>
    </message>
    <message>
        <source>The caller&apos;s identity was not delivered.</source>
        <translation>Die Kennung des Anrufers wurde nicht übermittelt.</translation>
    </message>
    <message>
        <source>No such call information.</source>
        <translation>Diese Anrufinformation gibt es nicht.</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::SipLine</name>
    <message>
        <source>no answer within %1 s</source>
        <translation>keine Antwort innerhalb von %1 s</translation>
    </message>
    <message>
        <source>The line &quot;%1&quot; is not registered with %2: %3</source>
        <translation>Die Leitung „%1“ ist nicht bei %2 angemeldet: %3</translation>
    </message>
    <message>
        <source>The line has no device of the class %1.</source>
        <translation>Die Leitung hat kein Gerät der Klasse %1.</translation>
    </message>
    <message>
        <source>waiting for the keyring</source>
        <translation>wartet auf den Schlüsselbund</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::SipLoop</name>
    <message>
        <source>Another SIP stack is already running in this program.</source>
        <translation>In diesem Programm läuft schon ein anderer SIP-Stack.</translation>
    </message>
    <message>
        <source>The SIP stack cannot start: %1</source>
        <translation>Der SIP-Stack kann nicht starten: %1</translation>
    </message>
    <message>
        <source>The telephone line is shut down.</source>
        <translation>Die Telefonleitung ist abgeschaltet.</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::SipProvider</name>
    <message>
        <source>the keyring holds an empty password</source>
        <translation>der Schlüsselbund enthält ein leeres Passwort</translation>
    </message>
</context>
<context>
    <name>platform::telephony::sip::TlsTrust</name>
    <message>
        <source>certificate not trusted: %1</source>
        <translation>Zertifikat nicht vertrauenswürdig: %1</translation>
    </message>
    <message>
        <source>TLS is not available: %1</source>
        <translation>TLS ist nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>the system&apos;s CA certificates cannot be read</source>
        <translation>die CA-Zertifikate des Systems können nicht gelesen werden</translation>
    </message>
    <message>
        <source>the CA file %1 holds no certificate</source>
        <translation>die CA-Datei %1 enthält kein Zertifikat</translation>
    </message>
    <message>
        <source>no host name to check the certificate against</source>
        <translation>kein Hostname, gegen den das Zertifikat geprüft werden kann</translation>
    </message>
</context>
<context>
    <name>speech::Speech</name>
    <message>
        <source>en</source>
        <comment>the espeak-ng voice that reads these texts</comment>
        <translation>de</translation>
    </message>
</context>
<context>
    <name>speech::prompts</name>
    <message>
        <source>Hello. Please leave a message after the tone.</source>
        <translation>Hallo. Bitte hinterlassen Sie nach dem Signalton eine Nachricht.</translation>
    </message>
    <message>
        <source>You have no messages.</source>
        <translation>Sie haben keine Nachrichten.</translation>
    </message>
    <message>
        <source>You have one message.</source>
        <translation>Sie haben eine Nachricht.</translation>
    </message>
    <message>
        <source>You have %1 messages.</source>
        <translation>Sie haben %1 Nachrichten.</translation>
    </message>
    <message>
        <source>Press 1 for the next message, 2 to repeat, 9 to keep it, 3 to stop.</source>
        <translation>Drücken Sie 1 für die nächste Nachricht, 2 zum Wiederholen, 9 zum Behalten, 3 zum Beenden.</translation>
    </message>
    <message>
        <source>dddd, MMMM d, h:mm AP</source>
        <comment>how a message&apos;s time is said (a QDateTime format)</comment>
        <translation>dddd, d. MMMM, H:mm &apos;Uhr&apos;</translation>
    </message>
    <message>
        <source>from %1, %2</source>
        <translation>von %1, %2</translation>
    </message>
    <message>
        <source>from %1</source>
        <translation>von %1</translation>
    </message>
    <message>
        <source>from an unknown caller</source>
        <translation>von einem unbekannten Anrufer</translation>
    </message>
    <message>
        <source>Message %1. %2, %3.</source>
        <translation>Nachricht %1. %2, %3.</translation>
    </message>
    <message>
        <source>End of messages. Goodbye.</source>
        <translation>Ende der Nachrichten. Auf Wiederhören.</translation>
    </message>
</context>
</TS>
