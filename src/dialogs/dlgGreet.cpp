#include "dialogs/dlgGreet.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QWindow>
#include <algorithm>

#include "app/Fonts.h"
#include "app/Icon.h"
#include "app/Twips.h"
#include "app/frmMain.h"
#include "dialogs/ButtonPictures.h"
#include "dialogs/ModalSeam.h"
#include "dialogs/dlgSetup.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Timer.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

namespace {
std::function<void(dlgGreet&)> execHook;
}  // namespace

dlgGreet::dlgGreet(frmMain& main) : QDialog(nullptr), main_(main) {
    setObjectName(QStringLiteral("dlgGreet"));
    setWindowTitle(tr("Record Greeting"));
    setWindowIcon(kestrinIcon());
    setFont(designFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Wide enough for the window manager to show the whole title beside its buttons; the
    // picture buttons keep their places from the left.
    const int titleRoom =
        QFontMetrics(QApplication::font()).horizontalAdvance(windowTitle()) * 5 / 4 + 96;
    // Below the buttons, a line for the time a recording has run.
    setFixedSize(std::max(twipsToPixels(this, 2655), titleRoom), twipsToPixels(this, 855));

    auto button = [this](const char* name, const QString& tip, const QString& spoken,
                         const ButtonPicture& picture, int left) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAccessibleName(spoken);
        b->setIcon(picture.icon);
        b->setIconSize(picture.size);
        // No default button: Enter presses only the button that has the focus.
        b->setAutoDefault(false);
        placeTwips(b, left, 120, 735, 375);
        return b;
    };
    // A picture button has no text for a screen reader to read: it says what the button does.
    cmdPlay = button("cmdPlay", tr("Play"), tr("Play greeting"), playPicture(), 120);
    cmdStop = button("cmdStop", tr("Stop"), tr("Stop"), stopPicture(), 960);
    cmdRecord = button("cmdRecord", tr("Record"), tr("Record greeting"), recordPicture(), 1800);
    cmdRecord->setCheckable(true);
    lblElapsed = new QLabel(this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    placeTwips(lblElapsed, 120, 555, 2415, 255);
    tmrElapsed_ = new platform::desktop::Timer(this);
    tmrElapsed_->setInterval(250);
    connect(tmrElapsed_, &platform::desktop::Timer::timeout, this, [this] { showRecording(); });
    setTabOrder(cmdPlay, cmdStop);
    setTabOrder(cmdStop, cmdRecord);
    cmdPlay->setFocus();

    connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdRecord, &QPushButton::clicked, this, [this] { cmdRecord_Click(); });
}

dlgGreet::~dlgGreet() {
    if (main_.greetDialog == this) main_.greetDialog = nullptr;
}

void dlgGreet::setExecHook(std::function<void(dlgGreet&)> hook) {
    execHook = std::move(hook);
}

int dlgGreet::showModal() {
    // Shown without an owner, but kept with the main window by the window system (above it, and
    // out of the taskbar) as a dialog is.
    winId();
    if (QWindow* window = windowHandle()) window->setTransientParent(main_.windowHandle());
    return execModal(*this, execHook);
}

void dlgGreet::Form_Load() {
    centreOver(*this, main_);
}

void dlgGreet::cmdPlay_Click() {
    // PlayFile reports its own failure; the dialog goes to playing either way, so that Record
    // stays off until Stop.
    main_.PlayGreeting(
        QDir(platform::desktop::programFolder()).filePath(QStringLiteral("Greet.wav")));
    played_ = main_.dsBuffer;
    blnPlay = true;
    cmdRecord->setEnabled(false);
}

void dlgGreet::cmdRecord_Click() {
    // A second start would put a new capture and a new tmp.tmp over the running ones.
    if (!blnRecord) {
        main_.m_len = 1200;
        main_.RecordFile();
        blnRecord = true;
        recordStarted_ = platform::desktop::currentDateTimeUtc();
        cmdPlay->setEnabled(false);
    }
    showRecording();
}

void dlgGreet::showRecording() {
    // A recording its limit has ended no longer runs, though Stop has not yet been pressed.
    const bool running = blnRecord && main_.stream.capturing();
    cmdRecord->setChecked(running);
    tmrElapsed_->setEnabled(running);
    if (!running) {
        lblElapsed->clear();
        return;
    }
    const qint64 seconds = recordStarted_.secsTo(platform::desktop::currentDateTimeUtc());
    lblElapsed->setText(
        tr("Recording %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void dlgGreet::Stop() {
    if (blnPlay) {
        try {
            if (main_.dsBuffer) main_.dsBuffer->Stop();
        } catch (const std::exception&) {
        }
        blnPlay = false;
    }
    if (blnRecord) {
        // A recording that its limit has already ended makes this second stop fail before it
        // touches the greeting written at the limit.
        try {
            main_.StopRecording();
        } catch (const std::exception&) {
        }
        blnRecord = false;
    }
    showRecording();
    cmdRecord->setEnabled(true);
    cmdPlay->setEnabled(true);
}

void dlgGreet::done(int r) {
    // What the owner started ends with the dialog: a recording is kept as the greeting. The
    // playback buffer goes too, for the timer would otherwise take the end of an audition that
    // no dialog watches for the end of a greeting played to a caller, and start recording.
    Stop();
    if (const auto buffer = played_.lock(); buffer && buffer == main_.dsBuffer) {
        main_.dsBuffer.reset();
        main_.dsSound.reset();
    }
    if (main_.greetDialog == this) main_.greetDialog = nullptr;
    QDialog::done(r);
}

}  // namespace kestrin
