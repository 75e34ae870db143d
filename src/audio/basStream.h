#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/sound/DirectSound.h"

namespace platform::sound {
class SoundService;
}

namespace kestrin {

// The caller information a message is recorded under: the captions of lblTime, lblName and
// lblNumber.
struct CallerInfo {
    QString time;
    QString name;
    QString number;
    bool operator==(const CallerInfo&) const = default;
    // No caller information at all: its message name, blanks trimmed, is ",,.wav", and no
    // message is stored under it.
    bool blank() const {
        return (time + QLatin1Char(',') + name + QLatin1Char(',') + number + QStringLiteral(".wav"))
                   .trimmed() == QLatin1String(",,.wav");
    }
};

// The recording module: the sound root object, the capture objects of a running recording, the
// temporary file `tmp.tmp` the halves of the capture buffer are appended to, and the WAV writer.
// Also finds the sound devices that belong to a telephone line.
//
// Beside `tmp.tmp` lies `tmp.inf`, which says what the raw samples are (their width, message or
// greeting, the caller information). The pair outlives a crash or a failed save, and the next
// program start turns it into a message (RecoverRecordings). A pair that could not be saved is
// moved aside as `unsaved-<n>.tmp` / `unsaved-<n>.inf`, so that the next recording cannot
// overwrite it.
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

    // --- Keeping every sample and every recording. ------------------------------------------

    // What the next recording is: a caller's message (under `info`) or the greeting. Set before
    // StartCapture, which writes it beside tmp.tmp.
    void SetRecordingKind(bool message, const CallerInfo& info);
    bool isMessage() const { return blnMessage; }
    // Rewrites tmp.inf when the caller information changed since it was written (caller-ID can
    // arrive while the caller already speaks). Errors ignored: the next notification retries.
    void UpdateCallerInfo(const CallerInfo& info);

    // Whether a recording is running: the buffer exists and captures.
    bool capturing();

    // Appends what the capture wrote since the last copied half, up to `maxBytes` in the
    // recording in all. For a stopped buffer, whose position no longer moves. Errors ignored.
    void AppendTail(int64_t maxBytes);

    // Samples the disk refused (it was full) are held in memory, in their order behind those in
    // tmp.tmp, and each later copy tries to write them first. The recording's limit bounds
    // them. Writes what it can of them now; true when none is left in memory.
    bool WriteHeldSamples();

    // Destroys the two events (errors ignored), so that no late notification arrives.
    void DestroyEvents();

    // Moves the raw samples and their description aside to the next free unsaved-<n> pair, to
    // be saved at the next start. Returns the stem used, or "" when they stay as tmp.tmp (they
    // are then moved aside by the next OpenTempFile). Either way tmp.tmp is no longer deleted
    // by DeleteTempFile.
    QString KeepRecording(const CallerInfo& info);
    // Moves the raw samples of a greeting that could not be saved aside as
    // greeting-unsaved-<n>.tmp (with its .inf), where nothing deletes them. Returns the path
    // of the raw file.
    QString KeepGreeting();

    // Saves every recording a crash or a failed save left in the program's folder as a message
    // in `messagesFolder`. Returns the message file names written and, in `failures`, a
    // description of each recording that still could not be saved (it stays for the next try).
    QStringList RecoverRecordings(const QString& messagesFolder, QStringList& failures);
    // Removes from `folder` the files of saves cut off before their rename, among `names` (the
    // folder's files, hidden ones included, as the caller has listed them already).
    static void RemoveCutOffSaves(const QString& folder, const QStringList& names);

  private:
    QString infoFilePath() const;
    void writeInfo(const CallerInfo& info);
    void appendChunk(const QByteArray& chunk);
    QString moveAside(const QString& prefix = QStringLiteral("unsaved-"));

    platform::sound::SoundService& sound_;
    QString programFolder_;
    std::unique_ptr<platform::sound::DirectX8> dx_;
    QFile intFileTmp;

    bool blnMessage = false;
    CallerInfo callerInfo_;
    // tmp.tmp holds this recording's samples, so releasing the capture deletes it.
    bool tempOwned_ = false;
    // The capture buffer offset up to which its samples are in tmp.tmp.
    int32_t lngCopied = 0;
    int64_t lngTmpBytes = 0;
    // Captured samples not yet in tmp.tmp, and why the last try to write them failed.
    QByteArray heldSamples_;
    QString heldError_;
};

}  // namespace kestrin
