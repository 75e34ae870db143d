#include "audio/basStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/WaveFile.h"
#include "audio/basLine.h"
#include "messages/MessageName.h"
#include "platform/Error.h"
#include "platform/sound/SoundService.h"

namespace kestrin {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::basStream)
};
}  // namespace

using platform::Error;
using namespace platform::sound;

namespace {}  // namespace

basStream::basStream(platform::sound::SoundService& sound, QString programFolder)
    : sound_(sound), programFolder_(std::move(programFolder)) {}

// A recording that runs when the program ends stays on disk, and the next start saves it.
basStream::~basStream() {
    dsCaptureBuffer.reset();
    dsCapture.reset();
}

platform::sound::DirectX8& basStream::dx() {
    if (!dx_) dx_ = std::make_unique<platform::sound::DirectX8>(sound_);
    return *dx_;
}

QString basStream::tempFilePath() const {
    return QDir(programFolder_).filePath(QStringLiteral("tmp.tmp"));
}

QString basStream::infoFilePath() const {
    return QDir(programFolder_).filePath(QStringLiteral("tmp.inf"));
}

void basStream::InitCapture(const QString& strGuid) {
    WaveFormat = pcmFormat(16);
    dsCapture = dx().DirectSoundCaptureCreate(strGuid);
    CaptureDesc = DSCBUFFERDESC{};
    CaptureDesc.lFlags = DSCBCAPS_WAVEMAPPED | 0x8000;
    CaptureDesc.lBufferBytes = static_cast<int32_t>(2 * WaveFormat.nAvgBytesPerSec);
    CaptureDesc.fxFormat = WaveFormat;
    try {
        dsCaptureBuffer = dsCapture->CreateCaptureBuffer(CaptureDesc);
        return;
    } catch (const Error&) {
        // Many voice modems deliver 8-bit samples only.
    }
    WaveFormat = pcmFormat(8);
    CaptureDesc.lBufferBytes = static_cast<int32_t>(2 * WaveFormat.nAvgBytesPerSec);
    CaptureDesc.fxFormat = WaveFormat;
    dsCaptureBuffer = dsCapture->CreateCaptureBuffer(CaptureDesc);
}

void basStream::StartCapture() {
    blnFirstEvent = true;
    lngCopied = 0;
    lngTmpBytes = 0;
    OpenTempFile();
    dsCaptureBuffer->Start(DSCBSTART_LOOPING);
}

void basStream::SetRecordingKind(bool message, const CallerInfo& info) {
    blnMessage = message;
    callerInfo_ = info;
}

void basStream::writeInfo(const CallerInfo& info) {
    QJsonObject o;
    o[QStringLiteral("bits")] = WaveFormat.wBitsPerSample;
    o[QStringLiteral("message")] = blnMessage;
    o[QStringLiteral("time")] = info.time;
    o[QStringLiteral("name")] = info.name;
    o[QStringLiteral("number")] = info.number;
    // Written whole and then renamed, so a crash leaves the old description or the new one.
    const QString fresh = infoFilePath() + QStringLiteral(".new");
    QFile f(fresh);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 || !f.flush() ||
        ::fsync(f.handle()) != 0) {
        // QFile::remove() would flush once more, fail again and keep the file: it is closed
        // (whatever the close says) and removed by name.
        const QString why = f.errorString();
        f.close();
        QFile::remove(fresh);
        throw Error(Text::tr("Can not write \"%1\": %2").arg(fresh, why));
    }
    f.close();
    if (!renameFile(fresh, infoFilePath())) {
        const QString why = systemError();
        QFile::remove(fresh);
        throw Error(Text::tr("Can not write \"%1\": %2").arg(infoFilePath(), why));
    }
}

void basStream::UpdateCallerInfo(const CallerInfo& info) {
    if (!blnMessage || !tempOwned_ || info == callerInfo_) return;
    try {
        writeInfo(info);
        callerInfo_ = info;
    } catch (const Error&) {
    }
}

void basStream::OpenTempFile() {
    CloseFiles();
    // Raw samples still waiting to be saved are never overwritten by a new recording.
    if (QFile::exists(tempFilePath()) && QFile::exists(infoFilePath()) && moveAside().isEmpty())
        throw Error(Text::tr("An unsaved recording in \"%1\" is in the way.").arg(tempFilePath()));
    writeInfo(callerInfo_);
    intFileTmp.setFileName(tempFilePath());
    if (!intFileTmp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(
            Text::tr("Can not open \"%1\": %2").arg(tempFilePath(), intFileTmp.errorString()));
    tempOwned_ = true;
    if (::flock(intFileTmp.handle(), LOCK_EX | LOCK_NB) != 0)
        throw Error(Text::tr("Another recording uses \"%1\".").arg(tempFilePath()));
}

void basStream::appendChunk(const QByteArray& chunk) {
    heldSamples_ += chunk;
    WriteHeldSamples();
}

bool basStream::WriteHeldSamples() {
    if (heldSamples_.isEmpty()) return true;
    if (!intFileTmp.isOpen()) {
        heldError_ = Text::tr("No recording is open.");
        return false;
    }
    const auto align = std::max<qint64>(1, WaveFormat.nBlockAlign);
    while (!heldSamples_.isEmpty()) {
        const qint64 n = intFileTmp.write(heldSamples_);
        if (n == heldSamples_.size()) {
            lngTmpBytes += n;
            heldSamples_.clear();
            break;
        }
        // Qt stops at the write the system refused: errno still says why.
        heldError_ = Text::tr("Can not write \"%1\": %2").arg(tempFilePath(), systemError());
        // What the disk took stays there. A part of a sample would shift every later sample by a
        // byte: that part is taken back and written again with the rest.
        const qint64 kept = std::max<qint64>(n, 0) / align * align;
        if (kept != n && n > 0) {
            intFileTmp.resize(lngTmpBytes + kept);
            intFileTmp.seek(lngTmpBytes + kept);
        }
        lngTmpBytes += kept;
        heldSamples_.remove(0, kept);
        if (kept == 0) break;
    }
    return heldSamples_.isEmpty();
}

void basStream::CopyBuffer(int16_t intNotify) {
    const auto half = static_cast<int16_t>(CaptureDesc.lBufferBytes / 2);
    // Whatever lies in the buffer at the first notification is from before the start.
    if (blnFirstEvent) {
        blnFirstEvent = false;
        lngCopied = intNotify == 1 ? half : 0;
        return;
    }
    const int32_t offset = intNotify == 1 ? 0 : half;
    lngCopied = intNotify == 1 ? half : 0;
    try {
        QByteArray bytChunk(half, Qt::Uninitialized);
        dsCaptureBuffer->ReadBuffer(offset, half, bytChunk.data(), 0);
        appendChunk(bytChunk);
        // On the disk, not only in the page cache: a power loss then costs at most this second.
        ::fdatasync(intFileTmp.handle());
    } catch (const Error&) {
        // The capture buffer could not be read: that second is missing; the recording goes on.
    }
}

void basStream::AppendTail(int64_t maxBytes) {
    if (!dsCaptureBuffer || !intFileTmp.isOpen() || CaptureDesc.lBufferBytes <= 0) return;
    try {
        DSCURSORS cursors;
        dsCaptureBuffer->GetCurrentPosition(cursors);
        const int32_t size = CaptureDesc.lBufferBytes;
        int64_t tail = ((cursors.lWrite - lngCopied) % size + size) % size;
        tail = std::min(tail, std::max<int64_t>(0, maxBytes - lngTmpBytes - heldSamples_.size()));
        tail -= tail % std::max<uint16_t>(1, WaveFormat.nBlockAlign);
        if (tail > 0) {
            QByteArray bytes(static_cast<qsizetype>(tail), Qt::Uninitialized);
            dsCaptureBuffer->ReadBuffer(lngCopied, static_cast<int32_t>(tail), bytes.data(), 0);
            appendChunk(bytes);
        }
        lngCopied = cursors.lWrite;
    } catch (const Error&) {
        // The message ends at its last whole second.
    }
}

bool basStream::capturing() {
    if (!dsCaptureBuffer) return false;
    try {
        return (dsCaptureBuffer->GetStatus() & DSCBSTATUS_CAPTURING) != 0;
    } catch (const Error&) {
        return false;
    }
}

void basStream::SaveWaveFile(const QString& strPath) {
    try {
        if (dsCaptureBuffer && (dsCaptureBuffer->GetStatus() & DSCBSTATUS_CAPTURING))
            dsCaptureBuffer->Stop();
    } catch (const Error&) {
    }
    // A message of which a part is only in memory is not saved as if it were whole: the part on
    // the disk is kept for the next start, as for any failed save.
    if (!WriteHeldSamples()) throw Error(heldError_);
    writeWaveFile(tempFilePath(), WaveFormat, strPath);
    DeleteTempFile();
}

// The files SaveWaveFile reads and writes are its own and closed when it returns; only the
// raw file of the recording stays open between notifications.
void basStream::CloseFiles() {
    intFileTmp.close();
    // Held samples belong behind the file's end; without the file they have no place.
    heldSamples_.clear();
}

void basStream::DeleteTempFile() {
    intFileTmp.close();
    if (!tempOwned_) return;
    QFile::remove(tempFilePath());
    QFile::remove(infoFilePath());
    tempOwned_ = false;
}

void basStream::DestroyEvents() {
    for (int32_t id : EventIds) {
        if (id == 0) continue;
        try {
            dx().DestroyEvent(id);
        } catch (const Error&) {
        }
    }
}

void basStream::ReleaseCapture() {
    DestroyEvents();
    CloseFiles();
    DeleteTempFile();
}

QString basStream::GetDSDeviceGuid(int16_t intAddress, const QString& strClass) {
    QString result;
    const auto id = static_cast<int16_t>(basLine::GetWaveDeviceId(intAddress, strClass));
    if (id == -1) return result;
    try {
        const bool playback = strClass == QLatin1String("wave/out");
        const std::shared_ptr<DirectSoundEnum8> devices =
            playback ? dx().GetDSEnum() : dx().GetDSCaptureEnum();
        const QString key = (playback ? QStringLiteral("WaveOut ") : QStringLiteral("WaveIn ")) +
                            QString::number(id);
        // Stops at the match: the devices after it are not looked for.
        for (int32_t i = 1; devices->Has(i); ++i) {
            if (devices->GetName(i) == key) {
                result = devices->GetGuid(i);
                break;
            }
        }
    } catch (const Error&) {
        // No device list: the default device serves.
    }
    return result;
}

}  // namespace kestrin
