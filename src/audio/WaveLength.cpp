#include "audio/WaveLength.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kestrin {

namespace {

uint32_t le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
uint16_t le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

}  // namespace

std::optional<qint64> waveLengthMs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 fileSize = f.size();
    char head[12];
    if (f.read(head, 12) != 12) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    uint32_t bytesPerSecond = 0;
    // A few chunks at most precede the samples (fmt, fact, LIST); a file that never reaches
    // them within this many is not one to measure.
    for (int chunks = 0; chunks < 64; ++chunks) {
        char ch[8];
        if (f.read(ch, 8) != 8) return std::nullopt;
        const uint32_t size = le32(ch + 4);
        const qint64 body = f.pos();
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || f.read(fmt, 16) != 16) return std::nullopt;
            const uint16_t channels = le16(fmt + 2);
            const uint32_t rate = le32(fmt + 4);
            bytesPerSecond = le32(fmt + 8);
            const uint16_t blockAlign = le16(fmt + 12);
            if (channels == 0 || rate == 0 || blockAlign == 0 || bytesPerSecond == 0)
                return std::nullopt;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (bytesPerSecond == 0) return std::nullopt;
            const qint64 bytes = std::min<qint64>(size, fileSize - body);
            return bytes * 1000 / bytesPerSecond;
        }
        // Chunks are padded to an even length.
        if (!f.seek(body + size + (size & 1))) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kestrin
