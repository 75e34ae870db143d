/*
 * Judges a raw recording by its size first, then sample by sample, stopping at the first sign of a
 * message.
 */
#include "audio/EmptyRecording.h"

#include <QFile>
#include <cstdlib>

namespace kestrin {

bool isEmptyRecording(const QString& rawPath, const platform::sound::WAVEFORMATEX& format) {
    QFile raw(rawPath);
    if (!raw.open(QIODevice::ReadOnly)) return false;
    // Tested before reading, so a long recording is not loaded; a zero byte rate gives no length
    // to judge by.
    if (format.nAvgBytesPerSec == 0 || raw.size() >= qint64{format.nAvgBytesPerSec}) return false;
    const QByteArray bytes = raw.readAll();
    if (bytes.size() != raw.size()) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int width = format.wBitsPerSample == 8 ? 1 : 2;
    // A file of no bytes skips the loop and counts as empty; an odd last byte of 16-bit sound is
    // ignored.
    for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
        // 8-bit samples are unsigned around 128; 16-bit ones signed little-endian.
        const int sample = width == 1 ? (b[i] - 128) * 256
                                      : static_cast<int16_t>(static_cast<uint16_t>(b[i]) |
                                                             static_cast<uint16_t>(b[i + 1] << 8));
        // One 8-bit step scales to 256, already above 184.27, so 8-bit silence means every byte is
        // 128.
        if (std::abs(sample) > emptyRecordingPeak) return false;
    }
    return true;
}

}  // namespace kestrin
