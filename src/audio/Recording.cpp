#include <QDir>
#include <QLoggingCategory>
#include <algorithm>

#include "app/frmMain.h"
#include "audio/EmptyRecording.h"
#include "messages/MessageName.h"
#include "messages/MessageStore.h"
#include "platform/Error.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Trash.h"

namespace kestrin {

using namespace platform::sound;

namespace {

Q_LOGGING_CATEGORY(lcRecording, "kestrin.recording", QtInfoMsg)

// A failure during a call, which nobody may be watching: the title holds it for the owner's
// return, the log keeps it, and the desktop notification tells a headless machine's owner.
void reportUnattended(frmMain& m, const QString& summary, const QString& text) {
    qCWarning(lcRecording).noquote() << summary << text;
    m.setWindowTitle(text);
    emit m.unattendedFailure(summary, text);
}

CallerInfo shownCallerInfo(const frmMain& m) {
    return {m.lblTime->text(), m.lblName->text(), m.lblNumber->text()};
}

void releaseCaptureObjects(basStream& stream) {
    stream.ReleaseCapture();
    stream.dsCapture.reset();
    stream.dsCaptureBuffer.reset();
}

}  // namespace

void frmMain::RecordFile() {
    // A second start (the Greeting dialog's Record while a recording runs) leaves the running
    // recording and its samples alone.
    if (stream.capturing()) return;
    intSecondsLeft = m_len;
    // A stop that kept its objects (no caller information) is replaced; its samples are moved
    // aside when the new raw file opens.
    stream.DestroyEvents();
    stream.dsCaptureBuffer.reset();
    stream.dsCapture.reset();
    // Only the owner at the PC records the greeting: during a call, also one on the default
    // device (no line device found), the caller speaks, and that is a message.
    stream.SetRecordingKind(!strWaveIn.isEmpty() || objCall || isOn(), shownCallerInfo(*this));
    try {
        stream.InitCapture(strWaveIn);
        SetEvents();
        stream.StartCapture();
    } catch (const platform::Error& e) {
        // A caller who cannot leave a message is a message lost: said, unless it is the owner
        // at the PC whose greeting recording did not start.
        if (stream.isMessage())
            reportUnattended(*this, tr("Message not recorded"),
                             tr("RecordFile Failed: ") + e.description());
        releaseCaptureObjects(stream);
        HangUp();
    }
}

void frmMain::SetEvents() {
    DirectX8& dx = stream.dx();
    stream.EventIds[0] = dx.CreateEvent(this);
    stream.EventIds[1] = dx.CreateEvent(this);
    stream.NotifyPositions[0].lOffset = 0;
    stream.NotifyPositions[0].hEventNotify = stream.EventIds[0];
    stream.NotifyPositions[1].lOffset = stream.CaptureDesc.lBufferBytes / 2;
    stream.NotifyPositions[1].hEventNotify = stream.EventIds[1];
    stream.dsCaptureBuffer->SetNotificationPositions(2, stream.NotifyPositions);
}

void frmMain::DXCallback(int32_t eventid) {
    // A notification queued before the stop: the stop has appended its samples already.
    if (!stream.capturing()) return;
    if (eventid == stream.NotifyPositions[1].hEventNotify)
        stream.CopyBuffer(1);
    else if (eventid == stream.NotifyPositions[0].hEventNotify)
        stream.CopyBuffer(0);
    intSecondsLeft = intSecondsLeft - 1;
    stream.UpdateCallerInfo(shownCallerInfo(*this));
    if (intSecondsLeft < 0) StopRecording();
    emit stateChanged();
}

void frmMain::StopRecording() {
    // Nothing is recording (a second stop after a complete one): nothing to save, and the
    // greeting the first stop wrote stays as it is.
    if (!stream.dsCaptureBuffer) return;
    try {
        stream.dsCaptureBuffer->Stop();
    } catch (const platform::Error&) {
    }
    // The caller who hangs up mid-second leaves that part too; a recording that ran to its
    // limit holds the limit and no more.
    stream.AppendTail(int64_t{std::max<int16_t>(m_len, 0)} * stream.WaveFormat.nAvgBytesPerSec);
    // Samples a full disk refused during the call get their last try now.
    const bool whole = stream.WriteHeldSamples();

    const CallerInfo info = shownCallerInfo(*this);
    QString fileName;
    QString target = strGreetFile;
    if (stream.isMessage()) {
        // Not one packet came from the caller while it recorded: a forged call or a phone that
        // is gone. There is nobody's message to keep.
        if (!stream.dsCaptureBuffer->HeardSource()) {
            CallOutcome(QStringLiteral("no message: not one packet of audio came from the caller"));
            releaseCaptureObjects(stream);
            HangUp();
            return;
        }
        if (info.blank()) return;
        fileName = MessageFileName(info.time, info.name, info.number);
        target = QDir(messagesFolder()).filePath(fileName);
        // A limit under a second is the owner's choice of short messages, not a hang-up.
        if (m_len >= 1 && whole && isEmptyRecording(stream.tempFilePath(), stream.WaveFormat)) {
            CallOutcome(QStringLiteral("no message: the caller hung up on the beep"));
            DiscardEmptyRecording(fileName);
            return;
        }
    }
    bool saved = false;
    try {
        stream.SaveWaveFile(target);
        saved = true;
    } catch (const platform::Error& e) {
        if (stream.isMessage()) {
            // Unattended: the caption tells the owner later; the samples wait for the next start.
            stream.KeepRecording(info);
            CallOutcome(QStringLiteral("message not saved (%1); it is saved at the next start")
                            .arg(e.description()),
                        history::Outcome::Message, fileName);
            reportUnattended(
                *this, tr("Message not saved"),
                tr("SaveWaveFile Failed: %1 The message is kept and saved at the next start.")
                    .arg(e.description()));
        } else {
            // The owner's words stay on the disk: the box says where.
            const QString kept = stream.KeepGreeting();
            platform::desktop::MsgBox(tr("SaveWaveFile Failed: %1 The greeting was not changed. "
                                         "The recording is kept as %2.")
                                          .arg(e.description(), QDir::toNativeSeparators(kept)),
                                      this);
        }
    }
    releaseCaptureObjects(stream);
    if (saved && stream.isMessage()) {
        CallOutcome(QStringLiteral("message stored as %1").arg(fileName), history::Outcome::Message,
                    fileName);
        emit messageRecorded(fileName);
    }
    HangUp();
}

void frmMain::DiscardEmptyRecording(const QString& fileName) {
    // A caller who hung up on the beep: no message, no count, no notification. The sound still
    // goes to the trash rather than nowhere; where no trash takes it, it stays in the program's
    // folder beside the Messages folder.
    const QString kept = QDir(stream.programFolder()).filePath(QStringLiteral("empty ") + fileName);
    try {
        stream.SaveWaveFile(kept);
        platform::desktop::moveToTrash(kept);
    } catch (const platform::Error& e) {
        qCWarning(lcRecording).noquote()
            << "An empty recording could not be kept:" << e.description();
    }
    releaseCaptureObjects(stream);
    HangUp();
}

void frmMain::RecoverRecordings() {
    QStringList failures;
    // The messages written here reach the store through its listing or its watch of the folder
    // (the watch begins before the listing, so each file is in one or the other). The saves cut
    // off in the message folder go once the store has listed it: a folder of thousands of
    // messages is read once at start.
    MessageStore& store = messageStore();
    store.whenListed(this, [this] {
        basStream::RemoveCutOffSaves(messagesFolder(), messageStore().otherNames());
    });
    for (const QString& name : stream.RecoverRecordings(messagesFolder(), failures))
        emit messageRecorded(name);
    if (!failures.isEmpty())
        reportUnattended(*this, tr("Message not saved"),
                         tr("Recovering a recording failed: %1 It is kept for the next start.")
                             .arg(failures.join(QLatin1Char(' '))));
}

}  // namespace kestrin
