/*
 * Loads a mono or stereo WAV file into memory as 16-bit samples through libsndfile, turning what
 * cannot be opened or used into an Error.
 */
#include "platform/sound/PcmData.h"

#include <sndfile.h>
#include <QCoreApplication>
#include <QFileInfo>

#include "platform/Error.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PcmData)
};
}  // namespace

PcmData PcmData::fromWavFile(const QString& path) {
    if (!QFileInfo::exists(path)) throw Error(Text::tr("File not found: %1").arg(path));
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // With no handle to ask, the null argument fetches the reason for the failed open.
    if (!file)
        throw Error(Text::tr("%1 is not a playable WAV file (%2).")
                        .arg(path, QString::fromLocal8Bit(sf_strerror(nullptr))));
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) ||
        info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        // The handle is a plain pointer, so it must be closed by hand before the throw.
        sf_close(file);
        throw Error(
            Text::tr("%1 is not a playable WAV file (mono or stereo WAV expected).").arg(path));
    }
    std::vector<int16_t> samples(static_cast<size_t>(info.frames) *
                                 static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    // The header may promise more frames than can be read, so the samples are cut to what arrived:
    // 90 of 100 stereo frames leave 180 values.
    samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) *
                   static_cast<size_t>(info.channels));
    return PcmData(info.samplerate, info.channels, std::move(samples));
}

}  // namespace platform::sound
