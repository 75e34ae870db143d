/*
 * Builds a WAV file from a file of raw samples. writeWaveFile drives the sequence: PartFile
 * creates a hidden file, waveHeader supplies its first bytes, a loop appends the samples, then
 * come flush, fsync, rename and folder sync, in that order. Failures leave as platform::Error, and
 * until keep() is called the PartFile destructor deletes the unfinished copy. After a failed
 * system call, systemError has to run before another call replaces errno.
 */
#include "audio/WaveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Error.h"

namespace kestrin {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::WaveFile)
};
}  // namespace

using platform::Error;
using namespace platform::sound;

namespace {

constexpr qint64 streamChunk = 64 * 1024;

// Low byte first whatever the host's byte order, as WAV fields require: 8000 (0x1F40) is appended
// as 40 1F.
void put16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v & 0xFFFF));
    put16(b, static_cast<uint16_t>(v >> 16));
}

// A hidden file of our own beside a target, removed unless kept. Made with the mode the owner's
// umask gives a new file (as a message or greeting written in place would have), where
// QTemporaryFile would make it the owner's only.
class PartFile {
  public:
    explicit PartFile(const QString& folder) {
        static const char letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString name = folder + QStringLiteral("/.kestrin-");
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
            name += QStringLiteral(".part");
            // O_EXCL refuses a name that already exists, so the file of another save is never
            // opened. Only that refusal draws a new name; any other error ends the attempts at
            // once.
            const int fd = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                // A file opened by its handle has no name of its own.
                name_ = name;
                file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
                return;
            }
            if (errno != EEXIST) break;
        }
        // Without a file, name_ stays empty and the destructor removes nothing.
        error_ = systemError();
    }
    ~PartFile() {
        file_.close();
        if (!kept_ && !name_.isEmpty()) QFile::remove(name_);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool isOpen() const { return file_.isOpen(); }
    // A failed creation never reaches file_, so its reason is held in error_; later failures are
    // reported by file_ itself.
    QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }
    QFile& file() { return file_; }
    const QString& fileName() const { return name_; }
    void keep() { kept_ = true; }

  private:
    QFile file_;
    QString name_;
    QString error_;
    bool kept_ = false;
};

}  // namespace

QByteArray waveHeader(const WAVEFORMATEX& f, uint32_t dataBytes) {
    // For 16-bit mono this is 16 / 8 * 1 = 2, which makes the byte rate below 8000 * 2 = 16000.
    const auto blockAlign = static_cast<uint16_t>(f.wBitsPerSample / 8 * f.nChannels);
    QByteArray h;
    h.append("RIFF");
    // The RIFF size leaves out its own 8-byte start, so 44 - 8 = 36 is added: 1000 bytes of
    // samples give 1036.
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

// The POSIX call replaces an existing target in one step, where QFile::rename would refuse.
bool renameFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened, so a failure here is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void writeWaveFile(const QString& rawPath, const WAVEFORMATEX& format, const QString& target) {
    QFile intFileIn(rawPath);
    if (!intFileIn.open(QIODevice::ReadOnly))
        throw Error(Text::tr("Can not read the recording \"%1\": %2")
                        .arg(rawPath, intFileIn.errorString()));
    const qint64 length = intFileIn.size();
    // The 32-bit RIFF size must hold length + 36, so 4294967259 bytes is the longest recording
    // accepted.
    if (length > qint64{0xFFFFFFFF} - 36)
        throw Error(Text::tr("The recording \"%1\" is too long for a WAV file.").arg(rawPath));

    const QFileInfo where(target);
    PartFile part(where.absolutePath());
    QFile& intFileOut = part.file();
    auto failed = [&](const QString& why) {
        return Error(Text::tr("Can not write \"%1\": %2").arg(target, why));
    };
    if (!part.isOpen()) throw failed(part.errorString());
    if (intFileOut.write(waveHeader(format, static_cast<uint32_t>(length))) != 44)
        throw failed(intFileOut.errorString());
    // At least one byte, so that an empty recording still has a valid buffer; it becomes a header
    // with no samples.
    QByteArray chunk(static_cast<qsizetype>(std::min(streamChunk, std::max<qint64>(length, 1))),
                     Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 n = intFileIn.read(chunk.data(), std::min<qint64>(left, chunk.size()));
        // The header already states the full length, so a raw file that shrank meanwhile must fail
        // rather than yield a short WAV.
        if (n <= 0) throw Error(Text::tr("The recording \"%1\" ended early.").arg(rawPath));
        if (intFileOut.write(chunk.constData(), n) != n) throw failed(intFileOut.errorString());
        left -= n;
    }
    if (!intFileOut.flush()) throw failed(intFileOut.errorString());
    // flush only hands Qt's buffer to the system. Syncing before the rename keeps a power loss
    // from leaving the target's name on samples that never reached the disk.
    if (::fsync(intFileOut.handle()) != 0) throw failed(systemError());
    if (!renameFile(part.fileName(), target)) throw failed(systemError());
    // The hidden name is gone after the rename, so the destructor has nothing left to remove.
    part.keep();
    syncFolder(where.absolutePath());
}

}  // namespace kestrin
