#include <QDir>
#include <QFile>
#include <limits>

#include "app/frmMain.h"
#include "messages/DeleteMessage.h"

namespace kestrin {

namespace {

// The position arithmetic (the index, one past it, and the count + 10 that Stop parks the index
// at, plus the one the end-of-message step adds to that) stays within 16 bits.
constexpr qsizetype maxSnapshot = std::numeric_limits<int16_t>::max() - 11;

QString messagePath(const frmMain& m, qsizetype index) {
    return QDir(m.messagesFolder()).filePath(m.colMessages->at(index));
}

void stopBuffer(frmMain& m) {
    if (!m.dsBuffer) return;
    try {
        m.dsBuffer->Stop();
    } catch (const platform::Error&) {
        // The next tick finds out whether it still plays.
    }
}

void leavePlaybackMode(frmMain& m) {
    m.blnPlaying = false;
    m.colMessages.reset();
    m.intMsgIndex = 0;
    m.cmdPlay->setText(frmMain::tr("&Play"));
}

// Local playback mode that nothing will ever end: Play found nothing to play, or its first
// message failed to start, so the timer is not watching any buffer of this run. (A remote run
// relies on the greeting's timer instead, and the end-of-message step keeps the timer on.)
bool stuckLocally(const frmMain& m) {
    return m.blnPlaying && !m.blnRemote && !m.tmrUpdate->isEnabled();
}

}  // namespace

void frmMain::cmdPlay_Click() {
    if (blnPlaying) {
        if (!stuckLocally(*this)) {
            // Next: the end-of-message step deletes and advances once the timer sees it stopped.
            stopBuffer(*this);
            return;
        }
        leavePlaybackMode(*this);
    }
    blnPlaying = true;
    // A snapshot held past its end (a hang-up between Stop and the next tick) has nothing left.
    if (colMessages && intMsgIndex >= colMessages->size()) colMessages.reset();
    if (!colMessages) {
        QStringList snapshot = GetMessages();
        if (snapshot.size() > maxSnapshot) snapshot.resize(maxSnapshot);
        colMessages = std::move(snapshot);
        intMsgIndex = 0;
    }
    if (intMsgIndex < 0) intMsgIndex = 0;
    if (Announces()) {
        // The count comes first, also when it is none; the messages follow their announcements.
        cmdPlay->setText(tr("&Next"));
        Announce(Announcing::Count);
        return;
    }
    if (colMessages->isEmpty()) {
        if (blnRemote) {
            // A remote caller with nothing waiting is hung up at the next tick, which finds the
            // stopped greeting; without a greeting buffer the tick would never get that far.
            if (dsBuffer)
                tmrUpdate->setEnabled(true);
            else
                EndOfMessage();
        }
        return;
    }
    ShowMessageInfo(colMessages->at(intMsgIndex));
    cmdPlay->setText(tr("&Next"));
    PlayFile(messagePath(*this, intMsgIndex));
}

void frmMain::cmdRepeat_Click() {
    if (!blnPlaying) return;
    if (intMsgIndex > std::numeric_limits<int16_t>::min()) --intMsgIndex;
    stopBuffer(*this);
}

void frmMain::cmdStop_Click() {
    if (!blnPlaying) return;
    intMsgIndex = static_cast<int16_t>((colMessages ? colMessages->size() : 0) + 10);
    if (!dsBuffer || stuckLocally(*this)) {
        leavePlaybackMode(*this);
        return;
    }
    stopBuffer(*this);
}

void frmMain::PlaybackFailed() {
    if (!blnPlaying) return;
    // Parked beyond the end: nothing more of this run is deleted or played.
    intMsgIndex = static_cast<int16_t>((colMessages ? colMessages->size() : 0) + 10);
    if (blnRemote) {
        // The end-of-message step finishes the run and hangs up, at the next tick when a buffer
        // is there to be found stopped, else now.
        stopBuffer(*this);
        if (dsBuffer)
            tmrUpdate->setEnabled(true);
        else
            EndOfMessage();
        return;
    }
    ClearCallerInfo();
    leavePlaybackMode(*this);
}

void frmMain::EndOfMessage() {
    ++intMsgIndex;
    const qsizetype count = colMessages ? colMessages->size() : 0;
    const qsizetype finished = intMsgIndex - 1;
    if (finished >= 0 && finished < count) {
        if (blnKeep)
            emit messageKept(colMessages->at(finished));
        else
            DeleteMessage(messagePath(*this, finished));
    }
    blnKeep = false;
    ShowMessageCount();
    // Repeats given between two ticks add up; before the first message there is only the first.
    if (intMsgIndex < 0) intMsgIndex = 0;
    if (intMsgIndex < count && Announces()) {
        Announce(Announcing::Message);
        return;
    }
    // The list heard to its end (not stopped): the goodbye, then the hang-up.
    if (intMsgIndex == count && count > 0 && Announces()) {
        Announce(Announcing::End);
        return;
    }
    if (intMsgIndex < count) {
        ShowMessageInfo(colMessages->at(intMsgIndex));
        // On before the start as well as after it: a message that fails to start then calls
        // Stop while the timer runs, and the next tick ends the run as for any other message.
        tmrUpdate->setEnabled(true);
        PlayFile(messagePath(*this, intMsgIndex));
        tmrUpdate->setEnabled(true);
        return;
    }
    ClearCallerInfo();
    leavePlaybackMode(*this);
    if (blnRemote) HangUp();
}

}  // namespace kestrin
