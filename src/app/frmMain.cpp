#include "app/frmMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "app/Conversions.h"
#include "app/FramePacer.h"
#include "app/MessageLength.h"
#include "app/Settings.h"
#include "messages/MessageStore.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "platform/telephony/NotInService.h"
#include "platform/telephony/TelephonyService.h"
#include "speech/Prompts.h"
#include "speech/Speech.h"

namespace kestrin {

using namespace platform::telephony;
using platform::desktop::MsgBox;
using platform::desktop::setMousePointer;
using platform::desktop::vbDefault;
using platform::desktop::vbHourglass;

namespace {
// A stored numeric setting that does not convert stops the switch-on with this.
struct SettingError {
    QString key;
    QString text;
    QString range = QCoreApplication::translate("kestrin::frmMain", "from -32768 to 32767");
};

int16_t loadNumber(const Setting& setting) {
    const QString text = settings::read(setting);
    try {
        return CInt16(text);
    } catch (const ConversionError&) {
        throw SettingError{settings::key(setting), text};
    }
}
}  // namespace

void DoEvents() {
    QCoreApplication::processEvents();
}

frmMain::frmMain(Services s, QWidget* parent)
    : QWidget(parent), stream(s.sound, platform::desktop::programFolder()), services(s) {
    buildLayout();
    // Calls can come and go faster than a screen shows them: the window is painted a frame at
    // a time.
    new FramePacer(*this);
    connect(cmdOn, &QPushButton::clicked, this, [this] { cmdOn_Click(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
    connect(cmdRepeat, &QPushButton::clicked, this, [this] { cmdRepeat_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdSetup, &QPushButton::clicked, this, [this] { cmdSetup_Click(); });
    connect(cmdGreeting, &QPushButton::clicked, this, [this] { cmdGreeting_Click(); });
    connect(tmrUpdate, &platform::desktop::Timer::timeout, this, [this] {
        tmrUpdate_Timer();
        emit stateChanged();
    });
    Form_Load();
}

frmMain::~frmMain() {
    if (gobjTapi) gobjTapi->connectEvents(nullptr);
}

void frmMain::Form_Load() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - frameGeometry().width() / 2,
             area.height() / 2 - frameGeometry().height() / 2);
    }
    strGreetFile = QDir(platform::desktop::programFolder()).filePath(QStringLiteral("Greet.wav"));
    QDir().mkpath(messagesFolder());
    RecoverRecordings();
    // Blank until the folder has been listed.
    lblNumMsg->clear();
    messageStore().whenListed(this, [this] { ShowMessageCount(); });
    ResetCallState();
    PrepareDefaultGreeting();
}

void frmMain::LoadSettings() {
    m_len = loadNumber(settings::MaxMessage);
    if (!messageLengthInRange(m_len))
        throw SettingError{settings::key(settings::MaxMessage),
                           settings::read(settings::MaxMessage), messageLengthRange()};
    intNumRings = loadNumber(settings::NumRings);
    intTollSaver = loadNumber(settings::TollSaver);
    const QString secret = settings::read(settings::Secret);
    try {
        intSecret = RemoteCode::fromStored(secret);
    } catch (const ConversionError&) {
        throw SettingError{settings::key(settings::Secret), secret};
    }
    strCard = settings::read(settings::Card);
    blnAnnounce = settings::readSwitch(settings::Announce);
    PrepareDefaultGreeting();
}

void frmMain::PrepareDefaultGreeting() {
    // Made ahead, so that neither the first caller nor the owner's Play waits for it.
    if (services.speech && !QFileInfo::exists(strGreetFile))
        services.speech->prepare(speech::prompts::defaultGreeting());
}

void frmMain::InitTapi() {
    if (gobjTapi) return;
    auto tapi = services.telephony.createTapi();
    tapi->Initialize();
    tapi->setEventFilter(0x1FFFF);
    gobjTapi = tapi;
    gobjTapiWithEvents = tapi;
    gobjTapiWithEvents->connectEvents(this);
}

void frmMain::cmdOn_Click() {
    setMousePointer(vbHourglass);
    if (!isOn()) {
        if (blnPlaying) cmdStop_Click();
        std::shared_ptr<ITCollection<ITAddress>> collection;
        try {
            if (!gobjTapi) InitTapi();
            LoadSettings();
            collection = gobjTapi->Addresses();
        } catch (const SettingError& e) {
            setMousePointer(vbDefault);
            // The remote code is never shown, not even a broken one.
            if (e.key == settings::key(settings::Secret))
                MsgBox(tr("The setting Secret holds a value, which is not a remote code of the "
                          "digits 0 to 9 (at most %1 of them).\rChoose Setup to correct it.")
                           .arg(RemoteCode::maxDigits),
                       this);
            else
                MsgBox(tr("The setting %1 holds %2, which is not a whole number %3.\r"
                          "Choose Setup to correct it.")
                           .arg(e.key, QStringLiteral("\"%1\"").arg(e.text), e.range),
                       this);
            return;
        } catch (const platform::Error& e) {
            setMousePointer(vbDefault);
            MsgBox(e.description(), this);
            return;
        }
        intAddress = static_cast<int16_t>(GetDeviceByName(strCard, *collection));
        if (intAddress == -1) {
            setMousePointer(vbDefault);
            MsgBox(tr("Can not find selected device, choose Setup"), this);
            return;
        }
        objAddress = collection->Item(intAddress);
        collection.reset();
        // Registered first, as the line may hold its registrar's calls already; the machine is
        // on before a box says that registering failed, so that the box holds up the owner, not
        // the machine, which meanwhile follows the line and takes its calls once it can.
        const std::optional<QString> failed = RenewCallRegistration();
        strWaveIn = stream.GetDSDeviceGuid(intAddress, QStringLiteral("wave/in"));
        strWaveOut = stream.GetDSDeviceGuid(intAddress, QStringLiteral("wave/out"));
        for (QPushButton* b : {cmdSetup, cmdPlay, cmdRepeat, cmdStop, cmdGreeting})
            b->setEnabled(false);
        cmdOn->setText(tr("&Off"));
        ShowLineState();
        if (failed) RegistrationFailed(*failed);
    } else {
        // A call still being served ends first, as a hang-up ends it (a message being recorded
        // is kept): otherwise the end of its greeting would start a recording from the PC's
        // microphone into the greeting file.
        if (objCall) {
            if (stream.dsCapture) StopRecording();
            if (objCall) HangUp();
        }
        if (gobjTapi && lngRegister != 0) {
            try {
                gobjTapi->UnregisterNotifications(lngRegister);
            } catch (const platform::Error&) {
                // The registration is gone either way.
            }
            lngRegister = 0;
        }
        objAddress.reset();
        objCall.reset();
        for (QPushButton* b : {cmdSetup, cmdPlay, cmdRepeat, cmdStop, cmdGreeting})
            b->setEnabled(true);
        cmdOn->setText(tr("&On"));
        strWaveIn.clear();
        strWaveOut.clear();
        ShowLineState();
    }
    setMousePointer(vbDefault);
    emit stateChanged();
}

int32_t frmMain::GetDeviceByName(const QString& name,
                                 const ITCollection<ITAddress>& objCollAddresses) {
    const long n = objCollAddresses.Count();
    for (long i = 1; i <= n; ++i)
        if (objCollAddresses.Item(i)->AddressName() == name) return static_cast<int32_t>(i);
    return -1;
}

void frmMain::RegisterForCalls() {
    if (const std::optional<QString> failed = RenewCallRegistration()) RegistrationFailed(*failed);
}

std::optional<QString> frmMain::RenewCallRegistration() {
    // The new registration is made before the old one is released, so that the line never
    // counts as unregistered in between: a caller right after a hang-up is answered, not
    // turned away as by a machine that is off.
    const int32_t previous = lngRegister;
    lngRegister = 0;
    std::optional<QString> failed;
    // A hang-up on the way out takes no more calls, and a box now would hold up the exit.
    if (!blnClosing) {
        try {
            lngRegister = gobjTapi->RegisterCallNotifications(objAddress, false, true,
                                                              TAPIMEDIATYPE_AUDIO, 1);
        } catch (const NotInService& e) {
            // Registered all the same: the line takes its calls once its registrar holds it.
            lngRegister = e.cookie();
            failed = e.description();
        } catch (const platform::Error& e) {
            lngRegister = 0;
            failed = e.description();
        }
    }
    if (previous != 0) {
        try {
            gobjTapi->UnregisterNotifications(previous);
        } catch (const platform::Error&) {
            // The old registration is gone either way.
        }
    }
    return failed;
}

void frmMain::RegistrationFailed(const QString& why) {
    // The title says the line's state while the box waits for the owner.
    ShowLineState();
    // The line's own reason goes under the text, so that the owner learns what to mend.
    MsgBox(tr("Registering for receiving calls failed.\r"
              "If you have a data modem, replace it with a voice modem. "
              "Quit the app and try again.") +
               (why.isEmpty() ? QString() : QStringLiteral("\r\r") + why),
           this);
}

void frmMain::ResetCallState() {
    EndRemoteTry();
    blnPlaying = false;
    // Whatever a remote caller was hearing is over, so the owner's button offers Play, not Next.
    cmdPlay->setText(tr("&Play"));
    blnAnswer = false;
    blnRemote = false;
    strDigits.clear();
    intRings = 0;
    announcing = Announcing::None;
    strAnnounceKey.clear();
    blnAwaitingSpeech = false;
    blnKeep = false;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Closing while on (also the end a termination signal asks for) is a switch-off first: a
    // call in progress ends as a hang-up ends it, with its message stored complete now rather
    // than recovered at the next start, and the caller is not left on an open line.
    blnClosing = true;
    if (isOn()) cmdOn_Click();
    if (gobjTapi) {
        try {
            if (lngRegister != 0) gobjTapi->UnregisterNotifications(lngRegister);
        } catch (const platform::Error&) {
        }
        lngRegister = 0;
        gobjTapi->Shutdown();
    }
    event->accept();
    QCoreApplication::quit();
}

}  // namespace kestrin
