#pragma once

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/BackdropLabel.h"
#include "audio/basStream.h"
#include "history/CallRecord.h"
#include "messages/RemoteCode.h"
#include "messages/RemoteLockout.h"
#include "platform/desktop/Timer.h"
#include "platform/sound/DirectSound.h"
#include "platform/telephony/TAPI.h"

namespace platform::telephony {
class TelephonyService;
}
namespace platform::sound {
class SoundService;
class PcmData;
}  // namespace platform::sound
namespace speech {
class Speech;
}

namespace kestrin {

class dlgGreet;
class MessageStore;

// The main window and the controller of the machine: its members are the whole state of the
// machine, it receives every telephony event and every sound event, and its 50 ms timer drives
// each call. Its procedures live in the folder of their concern:
// clang-format off
//   app/       load, switching on and off, settings, close (frmMain.cpp); layout (Layout.cpp)
//   calls/     telephony events (TapiEvents.cpp); the timer tick, answer and hang-up
//              (Sequencer.cpp)
//   audio/     PlayFile (Playback.cpp); recording and its recovery (Recording.cpp)
//   messages/  message files and caller information (MessageFiles.cpp); playback
//              (MessagePlayback.cpp) and its announcements (Announcements.cpp); the remote
//              code and its failed tries (RemoteAccess.cpp)
//   dialogs/   the Setup and Greeting buttons (DialogButtons.cpp)
// clang-format on
//
// Everything runs on the GUI thread, one event at a time. The code yields to the event loop at
// three places only (a new call, the wait for a stopped greeting, between answering and playing).
class frmMain : public QWidget,
                public platform::telephony::ITTAPIDispatchEventNotification,
                public platform::sound::DirectXEvent8 {
    Q_OBJECT
  public:
    struct Services {
        platform::telephony::TelephonyService& telephony;
        platform::sound::SoundService& sound;
        // The default greeting and the announcements of remote playback; none: the machine is
        // silent where it would speak (the beep alone, messages back to back).
        speech::Speech* speech = nullptr;
        // The store of messagesFolder(), made ahead so that its first listing runs while the
        // rest of the program is built; the window takes it as its own. None: the window makes
        // it when it is first needed.
        MessageStore* messages = nullptr;
    };

    explicit frmMain(Services services, QWidget* parent = nullptr);
    ~frmMain() override;

    // --- The state of the machine, in declaration order ---
    std::shared_ptr<platform::telephony::TAPI> gobjTapi;
    std::shared_ptr<platform::sound::DirectSoundSecondaryBuffer8> dsBuffer;
    int16_t m_len = 0;
    std::shared_ptr<platform::telephony::ITAddress> objAddress;
    int32_t lngRegister = 0;
    std::shared_ptr<platform::telephony::ITCallInfo> objCall;
    std::shared_ptr<platform::telephony::ITLegacyCallMediaControl> objMediaControl;
    std::shared_ptr<platform::sound::DirectSound8> dsSound;
    QString strGreetFile;
    int16_t intAddress = 0;
    int32_t intSecondsLeft = 0;
    bool blnAnswer = false;
    bool blnPlaying = false;
    std::optional<QStringList> colMessages;  // none, or a snapshot (possibly empty)
    int16_t intMsgIndex = 0;
    bool blnRemote = false;
    QString strDigits;
    QString strWaveIn;
    QString strWaveOut;
    int16_t intRings = 0;
    int16_t intNumRings = 0;
    int16_t intTollSaver = 0;
    std::optional<RemoteCode> intSecret;  // none: the machine has no remote code
    QString strCard;

    // This call's try at the remote code: the digits keyed before access (counted, whether or
    // not they are still compared), and whether no further digit can match any more.
    int32_t intKeyed = 0;
    bool blnNoMatch = false;
    // The failed tries and the lockout, kept beside the settings.
    RemoteLockout remoteTries;

    // The second reference to the telephony object, through which its events arrive.
    std::shared_ptr<platform::telephony::TAPI> gobjTapiWithEvents;

    // The recording module: capture objects, temporary file, WAV writer.
    basStream stream;

    // --- Controls ---
    QPushButton* cmdSetup;
    QPushButton* cmdOn;
    QLabel* lblTest;
    QPushButton* cmdRepeat;
    QPushButton* cmdStop;
    QPushButton* cmdPlay;
    QPushButton* cmdGreeting;
    QGroupBox* Frame1;
    QLabel* lblNumMsg;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    BackdropLabel* lblName;
    BackdropLabel* lblNumber;
    BackdropLabel* lblTime;
    platform::desktop::Timer* tmrUpdate;

    // The Greeting dialog while it is shown, else nullptr.
    dlgGreet* greetDialog = nullptr;

    // The window is closing: the program ends and takes no more calls.
    bool blnClosing = false;

    // What the owner's log and the call history say of the current call when it ends
    // (calls/CallLog.cpp).
    struct CallRecord {
        QString caller;        // "Name (number)" as the call showed it when answered
        QString name, number;  // the same, apart
        QString outcome;       // the message stored, or why there is none
        bool answered = false;
        qint64 offeredMs = 0;  // when the machine took the call
        QString line;
        history::Outcome kind = history::Outcome::NoMessage;
        QString messageFile;
    } callRecord;
    void CallOffered(const std::shared_ptr<platform::telephony::ITCallInfo>& call);
    void CallAnswered();
    void CallOutcome(const QString& outcome, history::Outcome kind = history::Outcome::NoMessage,
                     const QString& messageFile = {});
    void LogCallEnd();
    // A call the machine never served: a second caller turned away while it serves the current
    // one (Busy, "turned away busy"), or one who hung up before the machine saw the call
    // (NoMessage, "not answered").
    void CallNotServed(const std::shared_ptr<platform::telephony::ITCallInfo>& call,
                       history::Outcome outcome, const QString& words);

    // --- Switching on and off, settings (app/) ---
    void Form_Load();
    void LoadSettings();
    void InitTapi();
    void cmdOn_Click();
    int32_t GetDeviceByName(
        const QString& name,
        const platform::telephony::ITCollection<platform::telephony::ITAddress>& objCollAddresses);
    void RegisterForCalls();
    // RegisterForCalls in two steps: the registration (renewed, when there is one, without a
    // moment unregistered), which says why it failed, if it did; then the box that says so.
    std::optional<QString> RenewCallRegistration();
    void RegistrationFailed(const QString& why);
    void ResetCallState();
    bool isOn() const { return cmdOn->text() == tr("&Off"); }

    // --- The selected line's state (app/LineState.cpp) ---
    // "not registered: <why>" (a landline: "<why>") while the machine is on and its line cannot
    // take calls, else empty; the title and the tray's tool tip show it.
    QString notRegistered;
    void ShowLineState();
    // A line's state changed: show it, and register for its calls once it can take them again.
    void AddressStateChanged(const std::shared_ptr<platform::telephony::ITAddress>& address);

    // --- Telephony events (calls/) ---
    void Event(platform::telephony::TAPI_EVENT tapiEvent,
               std::shared_ptr<platform::telephony::ITTapiEventObject> event) override;
    void gobjTapiWithEvents_Event(platform::telephony::TAPI_EVENT tapiEvent,
                                  std::shared_ptr<platform::telephony::ITTapiEventObject> event);
    void ShowCallerInfo(const std::shared_ptr<platform::telephony::ITCallInfo>& call);

    // --- The call sequence (calls/) ---
    void tmrUpdate_Timer();
    void AM_Start();
    void AnswerCall();
    void HangUp();
    void ClearCallerInfo();
    // The greeting played to a caller has ended (or could not start): beep, then record.
    void GreetingEnded();

    // --- Sound (audio/) ---
    void PlayFile(const QString& strFile);
    void RecordFile();
    void StopRecording();
    // A recording that holds no message (the caller hung up on the beep) goes to the trash.
    void DiscardEmptyRecording(const QString& fileName);
    void SetEvents();
    void DXCallback(int32_t eventid) override;

    // --- Messages (messages/) ---
    QStringList GetMessages();
    void ShowMessageCount();
    QString GetTimeStamp();
    void ShowMessageInfo(QString t);
    QString messagesFolder() const;
    void cmdPlay_Click();
    void cmdRepeat_Click();
    void cmdStop_Click();
    void EndOfMessage();
    // A message of the run failed to start: the run ends and keeps it and every later one.
    void PlaybackFailed();
    // The messages in the folder, followed as they come and go (made on first use).
    MessageStore& messageStore();

    // --- Remote access (messages/RemoteAccess.cpp) ---
    // A digit keyed during the greeting before access; true when it completes the code and
    // access is granted.
    bool KeyRemoteDigit(const QString& digit);
    // The call's try is over: one that keyed digits without access counts as a failed try.
    void EndRemoteTry();
    // The owner changed the code: failed tries and a lockout are forgotten.
    void ResetRemoteTries();

    // --- Speech (messages/Announcements.cpp) ---
    // Remote playback says the count, each message's number, time and caller, and the end
    // (setting Announce, read at switch-on); key 9 keeps a message.
    bool blnAnnounce = true;
    // What is being said during remote playback; None while a message plays.
    enum class Announcing { None, Count, Message, End };
    Announcing announcing = Announcing::None;
    // The key that cut the announcement short, acted on once its buffer is found stopped.
    QString strAnnounceKey;
    // The announcement's speech is still being made: the tick looks again.
    bool blnAwaitingSpeech = false;
    QElapsedTimer speechWaited;
    // Key 9 during a message: it ends as with Next but stays in Messages/.
    bool blnKeep = false;
    // Whether remote playback speaks now: announcements on and speech available.
    bool Announces() const;
    // Has the first texts of a remote playback made while the caller keys the code.
    void PrepareAnnouncements();
    // Says `what`, or waits for its speech, or (speech failed) goes on as if it had been said.
    void Announce(Announcing what);
    // The tick found the announcement's buffer stopped (or its speech ready or failed).
    void AnnouncementEnded();
    void ContinueAnnouncement();
    // A key of a remote listener, once access is granted.
    void RemoteKey(const QString& key);
    // Has the spoken default greeting made while there is no Greet.wav.
    void PrepareDefaultGreeting();
    // The greeting to a caller or to the owner: Greet.wav, else the spoken default.
    void PlayGreeting(const QString& strFile);
    // Plays speech to the line as PlayFile plays a file.
    void PlaySpeech(std::shared_ptr<const platform::sound::PcmData> pcm);

    // --- Dialogs (dialogs/) ---
    void cmdSetup_Click();
    void cmdGreeting_Click();

    Services services;

  signals:
    // The machine handled something that may have changed its state: a telephony or capture
    // event, a tick of tmrUpdate, a switch on or off. Whatever shows that state (the status
    // line, listening in) looks again then; nothing needs a timer of its own, so an idle
    // machine never wakes up.
    void stateChanged();
    // The count display changed (the tray and other observers follow it).
    void messageCountChanged(int count);
    // A caller's message was stored under this file name.
    void messageRecorded(const QString& fileName);
    // Something went wrong while nobody watched (a message could not be recorded or saved): the
    // desktop notification says it, as the log and the window title do.
    void unattendedFailure(const QString& summary, const QString& text);
    // The owner asked to see the Messages window (the count panel, the tray, a notification).
    void messagesWindowRequested();
    // notRegistered changed.
    void lineStateChanged(const QString& text);
    // A caller keyed digits and got no remote access. `lockedUntil` is the end of the lockout
    // this try started or lengthened, invalid when it brought none.
    void remoteTryFailed(const QString& caller, const QDateTime& lockedUntil);
    // The failed tries were forgotten (access granted, or a new code).
    void remoteTriesReset();
    // A remote listener kept this message (key 9) after hearing it: it stays in Messages/, and
    // a store of heard marks marks it heard.
    void messageKept(const QString& fileName);
    // A call the machine saw has ended (or was turned away busy): what became of it.
    void callEnded(const kestrin::history::CallRecord& call);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildLayout();

    // --- Recording safety (audio/Recording.cpp) ---
    // Saves as messages the recordings that a crash or a failed save left beside tmp.tmp.
    void RecoverRecordings();

    MessageStore* messageStore_ = nullptr;
    // GetTimeStamp's format and the locale it was made for; its last text and the second
    // (since the epoch) that text is of.
    std::optional<QLocale> timeStampLocale_;
    QString timeStampFormat_;
    std::optional<qint64> timeStampSecond_;
    QString timeStampText_;
};

// Yields to the event loop once, letting queued events run.
void DoEvents();

}  // namespace kestrin
