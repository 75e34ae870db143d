#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/Backend.h"

struct SRC_STATE_tag;

// Sample-rate and channel conversion between what a sound wants and what a device runs at, on
// libsamplerate. Both directions work on fixed blocks held from construction, so the per-block
// calls (read, write) neither allocate nor lock and may run on a device's realtime thread.
//
// Channels: several channels are averaged down to mono; mono is copied to every channel; between
// two multi-channel layouts the channels are taken in order, wrapping around.
namespace platform::sound {

// A source that yields `rate` Hz and `channels` channels from any source. The result takes from
// its source only about as much as each read needs (the converter's filter holds a few dozen
// frames) and, once the source has ended, flushes the converter's tail so that the converted sound
// lasts as long as the original. Returns `source` itself when it already has that format.
// Throws platform::Error for a rate or channel count below 1 and for rates too far apart to
// convert (more than 256 times). Should the converter fail while it runs, the sound ends there
// and the source is abandoned.
std::shared_ptr<PlaybackSource> convertSource(std::shared_ptr<PlaybackSource> source, int rate,
                                              int channels);

// Turns what a capture device delivers (interleaved frames at its own rate and channel count)
// into the 8000 Hz mono that a CaptureSink expects.
class CaptureConverter {
  public:
    static constexpr int kRate = 8000;

    // Throws platform::Error for a rate or channel count below 1, or a rate too far from 8000 Hz
    // to convert.
    CaptureConverter(std::shared_ptr<CaptureSink> sink, int rate, int channels);
    ~CaptureConverter();
    CaptureConverter(const CaptureConverter&) = delete;
    CaptureConverter& operator=(const CaptureConverter&) = delete;

    // Converts `frames` interleaved frames and passes the result on to the sink, in pieces of at
    // most one block.
    void write(const int16_t* samples, size_t frames);

  private:
    std::shared_ptr<CaptureSink> sink_;
    int channels_;
    double ratio_;
    SRC_STATE_tag* state_ = nullptr;  // null when the device already runs at 8000 Hz
    std::vector<float> in_;
    std::vector<float> out_;
    std::vector<int16_t> samples_;
};

}  // namespace platform::sound
