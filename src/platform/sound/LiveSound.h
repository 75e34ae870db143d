#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/sound/Backend.h"

namespace platform::sound {

// Sound that passes straight through: what one device captures (written as a CaptureSink) is
// played by another (read as a PlaybackSource, 8000 Hz mono). It never ends: while nothing
// comes in it plays silence. The two devices keep their own clocks, so at most `maxMs` is held;
// beyond that the oldest samples go, which keeps the delay short.
//
// Threads: written from the capturing device's thread, read from the playing device's.
class LiveSound : public CaptureSink, public PlaybackSource {
  public:
    explicit LiveSound(int maxMs = 500) : max_(static_cast<size_t>(maxMs) * 8) {}

    void write(const int16_t* samples, size_t count) override;
    int sampleRate() const override { return 8000; }
    int channels() const override { return 1; }
    size_t read(int16_t* out, size_t frames) override;
    bool live() const override { return true; }

  private:
    std::mutex mutex_;
    std::deque<int16_t> held_;
    size_t max_;
};

}  // namespace platform::sound
