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
        <source>not a SIP address such as sip:sip.example.com</source>
        <translation>keine SIP-Adresse wie sip:sip.example.com</translation>
    </message>
    <message>
        <source>not a whole number of seconds of at least 60</source>
        <translation>keine ganze Zahl von mindestens 60 Sekunden</translation>
    </message>
    <message>
        <source>not a SIP address such as sip:proxy.example.com:5060</source>
        <translation>keine SIP-Adresse wie sip:proxy.example.com:5060</translation>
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
        <comment>how a message's time is said (a QDateTime format)</comment>
        <translation>dddd, d. MMMM, H:mm 'Uhr'</translation>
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
