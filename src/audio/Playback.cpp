#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/frmMain.h"
#include "platform/desktop/Desktop.h"
#include "platform/sound/PcmData.h"
#include "speech/Prompts.h"
#include "speech/Speech.h"

namespace kestrin {

using namespace platform::sound;

namespace {

// Whether a file that failed to play is itself at fault, rather than the device.
bool unreadableWav(const QString& path) {
    try {
        (void)PcmData::fromWavFile(path);
        return false;
    } catch (const platform::Error&) {
        return true;
    }
}

// Renames a file to "<name>.bad", or "<name>.<n>.bad" when that is taken. Errors are ignored:
// at worst the file stays where it is.
void setAside(const QString& path) {
    QString target = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(target) && n < 100; ++n)
        target = path + QStringLiteral(".%1.bad").arg(n);
    QFile::rename(path, target);
}

}  // namespace

void frmMain::PlayGreeting(const QString& strFile) {
    // A recorded greeting always wins; without speech the missing file fails as it always did.
    if (services.speech && !QFileInfo::exists(strFile)) {
        // Made at switch-on; a first call that comes sooner waits a moment for it.
        const auto sound =
            services.speech->wait(speech::prompts::defaultGreeting(), std::chrono::seconds(2));
        if (sound.state == speech::Speech::State::Ready) {
            PlaySpeech(sound.pcm);
            return;
        }
    }
    PlayFile(strFile);
}

void frmMain::PlaySpeech(std::shared_ptr<const PcmData> pcm) {
    try {
        dsSound = stream.dx().DirectSoundCreate(strWaveOut);
        dsSound->SetCooperativeLevel(winId(), DSSCL_PRIORITY);
        DSBUFFERDESC desc;
        desc.lFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
        dsBuffer = dsSound->CreateSoundBufferFromPcm(std::move(pcm), desc);
        tmrUpdate->setEnabled(true);
        dsBuffer->Play(DSBPLAY_DEFAULT);
    } catch (const platform::Error& e) {
        // The device failed, as it would for a message: the run ends as PlayFile ends it.
        announcing = Announcing::None;
        PlaybackFailed();
        if (!strWaveOut.isEmpty())
            setWindowTitle(tr("PlayFIle Failed: ") + e.description());
        else
            platform::desktop::MsgBox(tr("PlayFile Failed: ") + e.description(), this);
    }
}

void frmMain::PlayFile(const QString& strFile) {
    try {
        dsSound = stream.dx().DirectSoundCreate(strWaveOut);
        dsSound->SetCooperativeLevel(winId(), DSSCL_PRIORITY);
        DSBUFFERDESC desc;
        desc.lFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
        dsBuffer = dsSound->CreateSoundBufferFromFile(strFile, desc);
        tmrUpdate->setEnabled(true);
        dsBuffer->Play(DSBPLAY_DEFAULT);
    } catch (const platform::Error& e) {
        // The run of message playback ends here, before the box below lets the timer tick: a
        // start that failed must not pass for a message heard to its end, which is deleted.
        PlaybackFailed();
        // Unattended (the line's device in use), the failure goes into the caption, where the
        // owner finds it later; at the PC it is shown at once.
        if (!strWaveOut.isEmpty())
            setWindowTitle(tr("PlayFIle Failed: ") + e.description());
        else
            platform::desktop::MsgBox(tr("PlayFile Failed: ") + e.description(), this);
        // A broken message would end every later run of playback at its place. It is set aside
        // under a name the listing skips, and kept for whoever wants to look at it. A sound file
        // that failed because the device did stays; the greeting is never touched.
        const QFileInfo file(strFile);
        if (file.absolutePath() == QFileInfo(messagesFolder()).absoluteFilePath() &&
            file.absoluteFilePath() != QFileInfo(strGreetFile).absoluteFilePath() &&
            file.exists() && unreadableWav(strFile))
            setAside(strFile);
        ShowMessageCount();
    }
}

}  // namespace kestrin
