#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "platform/sound/DirectSound.h"

namespace platform::sound {
class SoundService;
}

namespace kestrin {

// The recording module: the sound root object, the capture objects of a running recording, the
// temporary file `tmp.tmp` the halves of the capture buffer are appended to, and the WAV writer.
// Also finds the sound devices that belong to a telephone line.
//
// GUI thread only. The capture device fills the capture buffer on its own; the notifications
// reach frmMain::DXCallback on the GUI thread, which copies the half the capture has just left.
class basStream {
public:
    basStream(platform::sound::SoundService& sound, QString programFolder);
    ~basStream();

    // The root object, made on first use and kept.
    platform::sound::DirectX8& dx();

    std::shared_ptr<platform::sound::DirectSoundCapture8> dsCapture;
    std::shared_ptr<platform::sound::DirectSoundCaptureBuffer8> dsCaptureBuffer;
    platform::sound::WAVEFORMATEX WaveFormat;
    platform::sound::DSCBUFFERDESC CaptureDesc;
    int32_t EventIds[2] = {0, 0};
    platform::sound::DSBPOSITIONNOTIFY NotifyPositions[2];
    bool blnFirstEvent = false;

    void InitCapture(const QString& strGuid);
    void StartCapture();
    void OpenTempFile();
    void CopyBuffer(int16_t intNotify);
    void SaveWaveFile(const QString& strPath);
    void CloseFiles();
    void DeleteTempFile();
    void ReleaseCapture();

    // The sound device identifier of a line's device class ("wave/in", "wave/out"), or "".
    QString GetDSDeviceGuid(int16_t intAddress, const QString& strClass);

    QString tempFilePath() const;
    const QString& programFolder() const { return programFolder_; }

private:
    platform::sound::SoundService& sound_;
    QString programFolder_;
    std::unique_ptr<platform::sound::DirectX8> dx_;
    QFile intFileTmp;
};

}  // namespace kestrin
