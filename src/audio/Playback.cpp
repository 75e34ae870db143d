#include "app/frmMain.h"
#include "platform/desktop/Desktop.h"

namespace kestrin {

using namespace platform::sound;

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
        // Unattended (the line's device in use), the failure goes into the caption, where the
        // owner finds it later; at the PC it is shown at once.
        if (!strWaveOut.isEmpty())
            setWindowTitle(QStringLiteral("PlayFIle Failed: ") + e.description());
        else
            platform::desktop::MsgBox(QStringLiteral("PlayFile Failed: ") + e.description(), this);
        ShowMessageCount();
        cmdStop_Click();
    }
}

}  // namespace kestrin
