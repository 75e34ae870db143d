/*
 * Queues samples between a writing and a reading thread under one mutex, trimming old ones and
 * padding with silence.
 */
#include "platform/sound/LiveSound.h"

#include <algorithm>

namespace platform::sound {

void LiveSound::write(const int16_t* samples, size_t count) {
    std::lock_guard lock(mutex_);
    held_.insert(held_.end(), samples, samples + count);
    // At 500 ms the limit is 4000 samples: 3900 held plus 400 new drops the oldest 300.
    if (held_.size() > max_)
        held_.erase(held_.begin(),
                    held_.begin() + static_cast<std::ptrdiff_t>(held_.size() - max_));
}

size_t LiveSound::read(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(frames, held_.size());
    std::copy_n(held_.begin(), n, out);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
    std::fill(out + n, out + frames, int16_t{0});
    return frames;
}

}  // namespace platform::sound
