#pragma once

// WAV files for the sound tests, through libsndfile: a tone written in a given format, and the
// samples of a file read back.
#include <sndfile.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/Signal.h"

namespace kestrin::test {

// A file format to play: its name (for the case's name), rate, channels and libsndfile format.
struct WavCase {
    const char* name;
    int rate;
    int channels;
    int format;
};

// A tone of `hz` lasting `seconds`, written as `path` in the case's format. False where the file
// cannot be written.
inline bool writeToneFile(const QString& path, const WavCase& c, double hz, double seconds,
                          double amplitude) {
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = c.channels;
    info.format = c.format;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f) return false;
    const auto samples = tone(hz, c.rate, c.channels, seconds, amplitude);
    const auto frames = static_cast<sf_count_t>(samples.size()) / c.channels;
    const bool whole = sf_writef_short(f, samples.data(), frames) == frames;
    return sf_close(f) == 0 && whole;
}

// The samples of the file at `path` as 16-bit numbers, with its header in `info`; nothing where
// the file is not a readable sound file.
inline std::optional<std::vector<int16_t>> readWaveFile(const QString& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return std::nullopt;
    std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
    samples.resize(
        static_cast<size_t>(sf_readf_short(f, samples.data(), info.frames) * info.channels));
    sf_close(f);
    return samples;
}

}  // namespace kestrin::test
