#pragma once

// Test tones and the measurements the sound tests make on what came out.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/sound/Backend.h"

namespace kestrin::test {

// Interleaved; every channel carries the same tone unless `channelSign` flips one.
inline std::vector<int16_t> tone(double hz, int rate, int channels, double seconds,
                                 double amplitude, std::vector<double> channelSign = {}) {
    const auto frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<int16_t> out(frames * static_cast<size_t>(channels));
    for (size_t f = 0; f < frames; ++f) {
        const double v =
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / rate);
        for (int c = 0; c < channels; ++c) {
            const double sign = static_cast<size_t>(c) < channelSign.size() ? channelSign[c] : 1.0;
            out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<int16_t>(std::lround(v * sign));
        }
    }
    return out;
}

// One channel out of interleaved samples.
inline std::vector<int16_t> channel(const std::vector<int16_t>& s, int channels, int c) {
    std::vector<int16_t> out;
    for (size_t i = static_cast<size_t>(c); i < s.size(); i += static_cast<size_t>(channels))
        out.push_back(s[i]);
    return out;
}

inline double rms(const int16_t* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// Frequency from the rising zero crossings, interpolated between samples; exact enough for a clean
// tone to tell 1000 Hz from 1005 Hz over a fraction of a second.
inline double frequency(const int16_t* s, size_t n, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < n; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t =
                static_cast<double>(i - 1) + double(-s[i - 1]) / (double(s[i]) - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

// The pitch a listener hears in a tone: the median of the frequencies of its 50 ms pieces. A
// click, a dropout or a stale buffer that a busy machine lets into a capture spoils a piece or
// two and adds crossings of its own to the whole, but leaves the tone's pitch where it was.
inline double pitch(const int16_t* s, size_t n, int rate) {
    const size_t piece = static_cast<size_t>(rate / 20);
    std::vector<double> pieces;
    for (size_t i = 0; i + piece <= n; i += piece) pieces.push_back(frequency(s + i, piece, rate));
    if (pieces.empty()) return frequency(s, n, rate);
    auto middle = pieces.begin() + static_cast<std::ptrdiff_t>(pieces.size() / 2);
    std::nth_element(pieces.begin(), middle, pieces.end());
    return *middle;
}

// How far a captured tone's pitch may lie from the one played, as a share of it: a few per cent,
// half a semitone. A capture converted from a wrong rate (44.1 kHz taken for 48 kHz) is off by
// eight per cent.
constexpr double kPitchTolerance = 0.03;

// Where a sound is: from the first to the last sample louder than `threshold`.
struct Span {
    size_t begin = 0;
    size_t end = 0;
    size_t length() const { return end - begin; }
};

inline Span loudSpan(const std::vector<int16_t>& s, int threshold) {
    Span span;
    auto loud = [threshold](int16_t v) { return std::abs(int(v)) > threshold; };
    auto first = std::find_if(s.begin(), s.end(), loud);
    if (first == s.end()) return span;
    auto last = std::find_if(s.rbegin(), s.rend(), loud);
    span.begin = static_cast<size_t>(first - s.begin());
    span.end = static_cast<size_t>(s.rend() - last);
    return span;
}

// A source over samples in memory that says when it has been read to its end.
class VectorSource : public platform::sound::PlaybackSource {
  public:
    VectorSource(std::vector<int16_t> samples, int rate, int channels)
        : samples_(std::move(samples)), rate_(rate), channels_(channels) {}
    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    size_t read(int16_t* out, size_t frames) override {
        const size_t ch = static_cast<size_t>(channels_);
        const size_t n = std::min(frames, samples_.size() / ch - pos_);
        std::copy_n(samples_.begin() + static_cast<long>(pos_ * ch), n * ch, out);
        pos_ += n;
        if (n < frames) ended_.store(true);
        reads_.fetch_add(1);
        return n;
    }
    bool ended() const { return ended_.load(); }
    int reads() const { return reads_.load(); }

  private:
    std::vector<int16_t> samples_;
    int rate_;
    int channels_;
    size_t pos_ = 0;
    std::atomic<bool> ended_{false};
    std::atomic<int> reads_{0};
};

// Keeps what a capture delivers; written from the device's thread.
class CollectingSink : public platform::sound::CaptureSink {
  public:
    void write(const int16_t* samples, size_t count) override {
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), samples, samples + count);
    }
    std::vector<int16_t> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    void reserve(size_t n) {
        std::lock_guard lock(mutex_);
        samples_.reserve(n);
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

  private:
    std::mutex mutex_;
    std::vector<int16_t> samples_;
};

// Polls `done` until it holds or `timeout` passes; `step` runs between polls (e.g. to process
// queued events). Returns whether it held.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                    const std::function<void()>& step = {}) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Plays a 0.7-second 1 kHz tone (48 kHz stereo) on `out` while `in` captures it, and checks what
// the capture delivers: 8000 samples a second by the wall clock, over at least a second, and the
// whole tone at its pitch. `in` must record what `out` plays (a sink's monitor).
inline void expectCaptureHearsTone(platform::sound::OutputDevice& out,
                                   platform::sound::InputDevice& in) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    constexpr double kHz = 1000;
    constexpr int kLoud = 3000;
    auto sink = std::make_shared<CollectingSink>();
    auto capture = in.start(sink);
    ASSERT_TRUE(waitFor([&] { return sink->size() > 800; }, 5s)) << "capture delivers nothing";
    auto playing =
        out.start(std::make_shared<VectorSource>(tone(kHz, 48000, 2, 0.7, 10000), 48000, 2));
    const size_t from = sink->size();
    const auto t0 = Clock::now();
    ASSERT_TRUE(waitFor(
        [&] {
            const Span span = loudSpan(sink->samples(), kLoud);
            return span.length() > 0 && sink->size() > span.end + 1600 && Clock::now() - t0 > 1s;
        },
        10s));
    const double rate =
        double(sink->size() - from) / std::chrono::duration<double>(Clock::now() - t0).count();
    capture.reset();
    EXPECT_NEAR(rate, 8000, 800);
    const auto samples = sink->samples();
    const Span span = loudSpan(samples, kLoud);
    EXPECT_NEAR(double(span.length()) / 8000, 0.7, 0.02);
    EXPECT_NEAR(pitch(samples.data() + span.begin, span.length(), 8000), kHz,
                kHz * kPitchTolerance);
}

}  // namespace kestrin::test
