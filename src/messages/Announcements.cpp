#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/frmMain.h"
#include "messages/MessageInfo.h"
#include "messages/MessageName.h"
#include "messages/MessageTime.h"
#include "speech/Prompts.h"
#include "speech/Speech.h"

// Remote playback that speaks: "You have three messages." and the keys, then before each message
// its number, time and caller, after the last "End of messages. Goodbye." An announcement is
// played to the line like a message, and the tick that finds its buffer stopped goes on to what
// follows it, so a key during it acts as soon as the buffer stops (barge-in).
namespace kestrin {

namespace {

// How long an announcement may take to be made before playback goes on without it.
constexpr qint64 speechWaitLimitMs = 3000;

qsizetype snapshotSize(const frmMain& m) {
    return m.colMessages ? m.colMessages->size() : 0;
}

QString countText(qsizetype count) {
    const QString said = speech::prompts::messageCount(static_cast<int>(count));
    return count > 0 ? said + QLatin1Char(' ') + speech::prompts::keys() : said;
}

// The announcement of the message `name` at `index` of the snapshot.
QString messageText(const frmMain& m, const QString& name, qsizetype index) {
    const MessageInfoParts parts = readMessageInfo(InertCallerText(name));
    // When the call came, as the Received column shows it: the name's time, else the file's.
    const QDateTime when = timeFromMessageName(name).value_or(
        QFileInfo(QDir(m.messagesFolder()).filePath(name)).lastModified());
    return speech::prompts::announcement(static_cast<int>(index) + 1, when,
                                         parts.name.value_or(QString()),
                                         parts.number.value_or(QString()));
}

QString textOf(const frmMain& m, frmMain::Announcing what) {
    switch (what) {
        case frmMain::Announcing::Count:
            // A snapshot continued from an earlier call counts what is left of it.
            return countText(snapshotSize(m) - std::max<qsizetype>(m.intMsgIndex, 0));
        case frmMain::Announcing::Message:
            return messageText(m, m.colMessages->at(m.intMsgIndex), m.intMsgIndex);
        case frmMain::Announcing::End:
            return speech::prompts::endOfMessages();
        case frmMain::Announcing::None:
            break;
    }
    return {};
}

void stopAnnouncement(frmMain& m) {
    if (!m.dsBuffer) return;
    try {
        m.dsBuffer->Stop();
    } catch (const platform::Error&) {
        // The next tick finds out whether it still plays.
    }
}

// Ends the run and the call as Stop does: nothing more is deleted or said.
void finish(frmMain& m) {
    m.announcing = frmMain::Announcing::None;
    m.intMsgIndex = static_cast<int16_t>(snapshotSize(m) + 10);
    m.EndOfMessage();
}

}  // namespace

bool frmMain::Announces() const {
    return blnRemote && blnAnnounce && services.speech && services.speech->available();
}

void frmMain::PrepareAnnouncements() {
    if (!blnAnnounce || !services.speech || !services.speech->available()) return;
    const QStringList waiting = GetMessages();
    services.speech->prepare(countText(waiting.size()));
    if (waiting.isEmpty()) return;
    // The first announcement, as the snapshot of the coming playback will name it.
    services.speech->prepare(messageText(*this, waiting.first(), 0));
}

void frmMain::Announce(Announcing what) {
    announcing = what;
    strAnnounceKey.clear();
    if (what == Announcing::Message) {
        ShowMessageInfo(colMessages->at(intMsgIndex));
        // The message after this one is made while this one is said and played.
        if (intMsgIndex + 1 < snapshotSize(*this))
            services.speech->prepare(
                messageText(*this, colMessages->at(intMsgIndex + 1), intMsgIndex + 1));
        else
            services.speech->prepare(speech::prompts::endOfMessages());
    }
    blnAwaitingSpeech = true;
    speechWaited.start();
    ContinueAnnouncement();
}

void frmMain::ContinueAnnouncement() {
    const speech::Speech::Sound sound = services.speech->sound(textOf(*this, announcing));
    if (sound.state == speech::Speech::State::Pending &&
        speechWaited.elapsed() < speechWaitLimitMs) {
        // The tick looks again; a key meanwhile acts at once (RemoteKey).
        tmrUpdate->setEnabled(true);
        return;
    }
    blnAwaitingSpeech = false;
    if (sound.state == speech::Speech::State::Ready) {
        PlaySpeech(sound.pcm);
        return;
    }
    // Not to be had: playback goes on as though it had been said.
    AnnouncementEnded();
}

void frmMain::AnnouncementEnded() {
    const Announcing was = announcing;
    const QString key = std::exchange(strAnnounceKey, QString());
    announcing = Announcing::None;
    dsSound.reset();
    dsBuffer.reset();
    if (key == QLatin1String("3")) {
        finish(*this);
        return;
    }
    if (key == QLatin1String("2")) {
        Announce(was);
        return;
    }
    const qsizetype count = snapshotSize(*this);
    switch (was) {
        case Announcing::Count:
            if (intMsgIndex >= count)
                finish(*this);
            else
                Announce(Announcing::Message);
            return;
        case Announcing::Message:
            if (key == QLatin1String("9")) {
                // Kept unheard: the next message's announcement follows.
                ++intMsgIndex;
                Announce(intMsgIndex < count ? Announcing::Message : Announcing::End);
                return;
            }
            tmrUpdate->setEnabled(true);
            PlayFile(QDir(messagesFolder()).filePath(colMessages->at(intMsgIndex)));
            tmrUpdate->setEnabled(true);
            return;
        case Announcing::End:
        case Announcing::None:
            finish(*this);
            return;
    }
}

void frmMain::RemoteKey(const QString& key) {
    const bool command = key == QLatin1String("1") || key == QLatin1String("2") ||
                         key == QLatin1String("3") || (blnAnnounce && key == QLatin1String("9"));
    if (!command) return;
    if (announcing != Announcing::None) {
        strAnnounceKey = key;
        if (blnAwaitingSpeech) {
            blnAwaitingSpeech = false;
            AnnouncementEnded();
        } else {
            // The tick that finds the buffer stopped goes on from here.
            stopAnnouncement(*this);
            tmrUpdate->setEnabled(true);
        }
        return;
    }
    if (key == QLatin1String("1")) cmdPlay_Click();
    if (key == QLatin1String("2")) cmdRepeat_Click();
    if (key == QLatin1String("3")) cmdStop_Click();
    if (key == QLatin1String("9") && blnPlaying) {
        // As Next, except that the end-of-message step keeps it.
        blnKeep = true;
        cmdPlay_Click();
    }
}

}  // namespace kestrin
