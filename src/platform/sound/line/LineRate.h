#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/Backend.h"

namespace platform::sound {

// Reads any PlaybackSource as 8000 Hz mono, the rate a telephone line carries. Channels are
// averaged; higher rates are reduced by averaging each output sample's span of input (a box
// filter, enough for speech on a phone line), lower rates are interpolated linearly. This is the
// one place that knows about conversion, so a better resampler can replace the body alone.
//
// Not thread-safe: one reader (the line's media thread) at a time.
class LineRateReader {
public:
    static constexpr int kLineRate = 8000;

    explicit LineRateReader(std::shared_ptr<PlaybackSource> source);

    // Fills up to `frames` samples; fewer means the source has ended.
    size_t read(int16_t* out, size_t frames);

private:
    bool nextMono(int32_t& sample);

    std::shared_ptr<PlaybackSource> source_;
    int rate_;
    int channels_;
    std::vector<int16_t> block_;
    size_t blockPos_ = 0;
    size_t blockLen_ = 0;
    bool ended_ = false;
    // Position bookkeeping in whole samples, so long files do not drift.
    uint64_t consumed_ = 0;
    uint64_t produced_ = 0;
    int32_t prev_ = 0, cur_ = 0;
    bool primed_ = false;
};

}  // namespace platform::sound
