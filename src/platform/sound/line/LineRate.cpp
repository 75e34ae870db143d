/*
 * Pulls audio from a PlaybackSource and hands it out as mono at kLineRate. read() picks a path by
 * the source's rate: straight through, averaging down or interpolating up. Both converting paths
 * draw their input through nextMono(), which refills block_ when it runs out, and they keep their
 * positions between calls, so a stream can be read in pieces of varying size.
 */
#include "platform/sound/line/LineRate.h"

#include <algorithm>

namespace platform::sound {

LineRateReader::LineRateReader(std::shared_ptr<PlaybackSource> source)
    : source_(std::move(source)),
      rate_(std::max(1, source_->sampleRate())),
      channels_(std::max(1, source_->channels())) {
    block_.resize(256 * static_cast<size_t>(channels_));
}

bool LineRateReader::nextMono(int32_t& sample) {
    if (blockPos_ == blockLen_) {
        if (ended_) return false;
        const size_t want = block_.size() / static_cast<size_t>(channels_);
        blockLen_ = source_->read(block_.data(), want);
        blockPos_ = 0;
        // A short read marks the end, but its frames are still served: after 100 of 256, the next
        // 100 samples succeed and only then does nextMono() return false, without asking the
        // source again.
        if (blockLen_ < want) ended_ = true;
        if (blockLen_ == 0) return false;
    }
    const int16_t* f = &block_[blockPos_ * static_cast<size_t>(channels_)];
    int32_t sum = 0;
    for (int c = 0; c < channels_; ++c) sum += f[c];
    sample = sum / channels_;
    ++blockPos_;
    return true;
}

size_t LineRateReader::read(int16_t* out, size_t frames) {
    if (rate_ == kLineRate && channels_ == 1 && blockPos_ == blockLen_)
        return ended_ ? 0 : source_->read(out, frames);

    size_t n = 0;
    if (rate_ >= kLineRate) {
        // Output sample k covers input samples [k*rate/8000, (k+1)*rate/8000).
        while (n < frames) {
            // At 44100 Hz the first two ends are 5 and 11 (5.5 and 11.025 rounded down), so those
            // spans average 5 and 6 samples.
            const uint64_t end = (produced_ + 1) * static_cast<uint64_t>(rate_) / kLineRate;
            int64_t sum = 0;
            uint64_t count = 0;
            int32_t s = 0;
            while (consumed_ < end && nextMono(s)) {
                sum += s;
                ++count;
                ++consumed_;
            }
            if (consumed_ < end) break;  // the source ended inside this span: drop the tail
            out[n++] = static_cast<int16_t>(count ? sum / static_cast<int64_t>(count) : 0);
            ++produced_;
        }
        return n;
    }

    // Upsampling: output k sits at input position k*rate/8000, between prev_ and cur_.
    if (!primed_) {
        if (!nextMono(prev_)) return 0;
        // A source of one sample is interpolated against itself, which holds its level.
        if (!nextMono(cur_)) cur_ = prev_;
        consumed_ = 1;  // index of cur_
        primed_ = true;
    }
    while (n < frames) {
        const uint64_t pos = produced_ * static_cast<uint64_t>(rate_);
        const uint64_t idx = pos / kLineRate;
        // From 6000 Hz, output 1 has idx 0 and frac 6000, three quarters of the way from prev_ to
        // cur_; output 2 has idx 1, so the pair first moves on by one.
        while (consumed_ <= idx) {
            prev_ = cur_;
            if (!nextMono(cur_)) return n;
            ++consumed_;
        }
        const int64_t frac = static_cast<int64_t>(pos % kLineRate);
        out[n++] = static_cast<int16_t>(prev_ + (cur_ - prev_) * frac / kLineRate);
        ++produced_;
    }
    return n;
}

}  // namespace platform::sound
