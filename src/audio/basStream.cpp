#include "audio/basStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/basLine.h"
#include "messages/MessageName.h"
#include "platform/Error.h"
#include "platform/sound/SoundService.h"

namespace kestrin {

using platform::Error;
using namespace platform::sound;

namespace {

constexpr qint64 streamChunk = 64 * 1024;
const QString infoSuffix = QStringLiteral(".inf");
const QString rawSuffix = QStringLiteral(".tmp");

WAVEFORMATEX pcmFormat(uint16_t bits) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(bits / 8 * f.nChannels);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.cbSize = 0;
    return f;
}

void put16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v & 0xFFFF));
    put16(b, static_cast<uint16_t>(v >> 16));
}

QByteArray waveHeader(const WAVEFORMATEX& f, uint32_t dataBytes) {
    const auto blockAlign = static_cast<uint16_t>(f.wBitsPerSample / 8 * f.nChannels);
    QByteArray h;
    h.append("RIFF");
    put32(h, dataBytes + 36);
    h.append("WAVEfmt ");
    put32(h, 16);
    put16(h, WAVE_FORMAT_PCM);
    put16(h, f.nChannels);
    put32(h, f.nSamplesPerSec);
    put32(h, f.nSamplesPerSec * blockAlign);
    put16(h, blockAlign);
    put16(h, f.wBitsPerSample);
    h.append("data");
    put32(h, dataBytes);
    return h;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether another open file holds the recording lock: then its recording is still running (in
// this program or a second one started on the same folder) and must not be touched.
bool inUse(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

bool renameFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Makes a rename in `folder` survive a power loss.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool blankInfo(const CallerInfo& i) {
    return (i.time + QLatin1Char(',') + i.name + QLatin1Char(',') + i.number +
            QStringLiteral(".wav"))
               .trimmed() == QLatin1String(",,.wav");
}

}  // namespace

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
        const QString why = f.errorString();
        f.remove();
        throw Error(QStringLiteral("Can not write \"%1\": %2").arg(fresh, why));
    }
    f.close();
    if (!renameFile(fresh, infoFilePath())) {
        const QString why = systemError();
        QFile::remove(fresh);
        throw Error(QStringLiteral("Can not write \"%1\": %2").arg(infoFilePath(), why));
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
        throw Error(
            QStringLiteral("An unsaved recording in \"%1\" is in the way.").arg(tempFilePath()));
    writeInfo(callerInfo_);
    intFileTmp.setFileName(tempFilePath());
    if (!intFileTmp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Can not open \"%1\": %2")
                        .arg(tempFilePath(), intFileTmp.errorString()));
    tempOwned_ = true;
    if (::flock(intFileTmp.handle(), LOCK_EX | LOCK_NB) != 0)
        throw Error(QStringLiteral("Another recording uses \"%1\".").arg(tempFilePath()));
}

void basStream::appendChunk(const QByteArray& chunk) {
    if (!intFileTmp.isOpen()) throw Error(QStringLiteral("No recording is open."));
    if (intFileTmp.write(chunk) != chunk.size()) {
        // A part of a chunk would shift every later sample by some bytes; the file keeps whole
        // chunks only.
        const QString why = intFileTmp.errorString();
        intFileTmp.resize(lngTmpBytes);
        intFileTmp.seek(lngTmpBytes);
        throw Error(QStringLiteral("Can not write \"%1\": %2").arg(tempFilePath(), why));
    }
    lngTmpBytes += chunk.size();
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
        // That second is missing from the message; the recording goes on.
    }
}

void basStream::AppendTail(int64_t maxBytes) {
    if (!dsCaptureBuffer || !intFileTmp.isOpen() || CaptureDesc.lBufferBytes <= 0) return;
    try {
        DSCURSORS cursors;
        dsCaptureBuffer->GetCurrentPosition(cursors);
        const int32_t size = CaptureDesc.lBufferBytes;
        int64_t tail = ((cursors.lWrite - lngCopied) % size + size) % size;
        tail = std::min(tail, std::max<int64_t>(0, maxBytes - lngTmpBytes));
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

void basStream::WriteWave(const QString& rawPath, const WAVEFORMATEX& format,
                          const QString& target) {
    QFile intFileIn(rawPath);
    if (!intFileIn.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Can not read the recording \"%1\": %2")
                        .arg(rawPath, intFileIn.errorString()));
    const qint64 length = intFileIn.size();
    if (length > qint64{0xFFFFFFFF} - 36)
        throw Error(
            QStringLiteral("The recording \"%1\" is too long for a WAV file.").arg(rawPath));

    const QFileInfo where(target);
    QTemporaryFile intFileOut(where.absolutePath() + QStringLiteral("/.kestrin-XXXXXX.part"));
    auto failed = [&](const QString& why) {
        return Error(QStringLiteral("Can not write \"%1\": %2").arg(target, why));
    };
    if (!intFileOut.open()) throw failed(intFileOut.errorString());
    intFileOut.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                              QFile::ReadOther);
    if (intFileOut.write(waveHeader(format, static_cast<uint32_t>(length))) != 44)
        throw failed(intFileOut.errorString());
    QByteArray chunk(static_cast<qsizetype>(std::min(streamChunk, std::max<qint64>(length, 1))),
                     Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 n = intFileIn.read(chunk.data(), std::min<qint64>(left, chunk.size()));
        if (n <= 0) throw Error(QStringLiteral("The recording \"%1\" ended early.").arg(rawPath));
        if (intFileOut.write(chunk.constData(), n) != n) throw failed(intFileOut.errorString());
        left -= n;
    }
    if (!intFileOut.flush()) throw failed(intFileOut.errorString());
    if (::fsync(intFileOut.handle()) != 0) throw failed(systemError());
    if (!renameFile(intFileOut.fileName(), target)) throw failed(systemError());
    intFileOut.setAutoRemove(false);
    syncFolder(where.absolutePath());
}

void basStream::SaveWaveFile(const QString& strPath) {
    try {
        if (dsCaptureBuffer && (dsCaptureBuffer->GetStatus() & DSCBSTATUS_CAPTURING))
            dsCaptureBuffer->Stop();
    } catch (const Error&) {
    }
    WriteWave(tempFilePath(), WaveFormat, strPath);
    DeleteTempFile();
}

// The files SaveWaveFile reads and writes are its own and closed when it returns; only the
// raw file of the recording stays open between notifications.
void basStream::CloseFiles() {
    intFileTmp.close();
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

QString basStream::KeepRecording(const CallerInfo& info) {
    UpdateCallerInfo(info);
    CloseFiles();
    tempOwned_ = false;
    return moveAside();
}

QString basStream::moveAside() {
    const QDir dir(programFolder_);
    if (inUse(tempFilePath())) return {};
    for (int n = 1; n < 100000; ++n) {
        const QString stem = QStringLiteral("unsaved-%1").arg(n);
        const QString raw = dir.filePath(stem + rawSuffix);
        const QString info = dir.filePath(stem + infoSuffix);
        if (QFile::exists(raw) || QFile::exists(info)) continue;
        if (!renameFile(tempFilePath(), raw)) return {};
        if (!renameFile(infoFilePath(), info)) {
            renameFile(raw, tempFilePath());
            return {};
        }
        syncFolder(programFolder_);
        return stem;
    }
    return {};
}

QStringList basStream::RecoverRecordings(const QString& messagesFolder, QStringList& failures) {
    const QDir dir(programFolder_);
    QStringList stems{QStringLiteral("tmp")};
    for (const QString& name :
         dir.entryList({QStringLiteral("unsaved-*.inf")}, QDir::Files, QDir::Name))
        stems << name.chopped(infoSuffix.size());

    // A save cut off before its rename; its samples are still in the raw file.
    for (const QString& folder : {programFolder_, messagesFolder}) {
        QDir d(folder);
        for (const QString& part :
             d.entryList({QStringLiteral(".kestrin-*.part")}, QDir::Files | QDir::Hidden))
            d.remove(part);
    }

    QStringList written;
    for (const QString& stem : stems) {
        const QString raw = dir.filePath(stem + rawSuffix);
        const QString info = dir.filePath(stem + infoSuffix);
        // Raw samples that nothing describes are none of ours.
        if (!QFile::exists(info) || inUse(raw)) continue;
        QFile f(info);
        const QJsonObject o = f.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(f.readAll()).object()
                                  : QJsonObject();
        f.close();
        const int bits = o.value(QStringLiteral("bits")).toInt();
        if (bits != 8 && bits != 16) {
            failures << QStringLiteral("Can not read \"%1\".").arg(info);
            continue;
        }
        const CallerInfo caller{o.value(QStringLiteral("time")).toString(),
                                o.value(QStringLiteral("name")).toString(),
                                o.value(QStringLiteral("number")).toString()};
        // A greeting cut off while being recorded was never accepted by its owner, and a
        // recording without caller information is no message.
        const bool keep = o.value(QStringLiteral("message")).toBool() && !blankInfo(caller) &&
                          QFileInfo(raw).size() > 0;
        if (keep) {
            const QString name = MessageFileName(caller.time, caller.name, caller.number);
            try {
                WriteWave(raw, pcmFormat(static_cast<uint16_t>(bits)),
                          QDir(messagesFolder).filePath(name));
                written << name;
            } catch (const Error& e) {
                failures << e.description();
                continue;
            }
        }
        QFile::remove(raw);
        QFile::remove(info);
    }
    return written;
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
        for (int32_t i = 1; i <= devices->GetCount(); ++i) {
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
