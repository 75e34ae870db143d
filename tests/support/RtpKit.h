/*
 * Builds and takes apart RTP packets held in strings, converts samples to and from mu-law, and
 * measures the strength of a tone. The two classes stand at the ends of an audio path: the source
 * hands out a set number of equal samples, the sink gathers what it is given. The sink locks, so a
 * test can read it while another thread writes; the source does not.
 */
#pragma once

// RTP by hand for the SIP provider's tests.

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/Backend.h"

namespace kestrin::siptest {

inline std::string rtpPacket(uint8_t type, uint16_t seq, uint32_t ts, const std::string& payload,
                             bool marker = false, uint32_t ssrc = 0x12345678) {
    std::string p(12, '\0');
    p[0] = char(0x80);
    // The type must stay below 128, or its top bit would set the marker.
    p[1] = char((marker ? 0x80 : 0) | type);
    p[2] = char(seq >> 8), p[3] = char(seq);
    for (int i = 0; i < 4; ++i) p[4 + i] = char(ts >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) p[8 + i] = char(ssrc >> (24 - 8 * i));
    return p + payload;
}

struct RtpView {
    uint8_t type = 0;
    uint16_t seq = 0;
    uint32_t ts = 0;
    std::string payload;
};

inline RtpView parseRtp(const std::string& p) {
    RtpView v;
    if (p.size() < 12) return v;
    auto b = [&](size_t i) { return static_cast<uint8_t>(p[i]); };
    v.type = b(1) & 0x7F;
    v.seq = static_cast<uint16_t>(b(2) << 8 | b(3));
    v.ts = uint32_t(b(4)) << 24 | uint32_t(b(5)) << 16 | uint32_t(b(6)) << 8 | b(7);
    v.payload = p.substr(12);
    return v;
}

// G.711 mu-law (ITU-T G.711), written out here so the tests do not trust the code under test.
inline int16_t ulawDecode(uint8_t u) {
    u = static_cast<uint8_t>(~u);
    // 0xCE inverts to 0x31, so t is 140; shifted by 3 it is 1120, and less 0x84 it is 988.
    const int t = ((u & 0x0F) << 3) + 0x84;
    const int v = (t << ((u & 0x70) >> 4)) - 0x84;
    return static_cast<int16_t>((u & 0x80) ? -v : v);
}
inline uint8_t ulawEncode(int16_t s) {
    int v = s, sign = 0;
    if (v < 0) v = -v, sign = 0x80;
    // Clipping keeps the biased value within 32767, so bit 14 is the highest to look for. 1000
    // becomes 1132, whose top bit is 10, so exp is 3, mant is 1 and the byte is 0xCE.
    v = std::min(v, 32635) + 0x84;
    int exp = 7;
    for (int mask = 0x4000; (v & mask) == 0 && exp > 0; mask >>= 1) --exp;
    const int mant = (v >> (exp + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exp << 4) | mant));
}

// Goertzel power of one frequency in 8000 Hz samples.
inline double tonePower(const std::vector<int16_t>& x, double hz) {
    const double k = 2 * std::cos(2 * M_PI * hz / 8000);
    double s1 = 0, s2 = 0;
    for (int16_t v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The power grows with the square of the sample count too, so compare captures of equal
    // length.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// A playback source of one constant value for `frames` frames.
class ConstantSource : public platform::sound::PlaybackSource {
  public:
    ConstantSource(int16_t value, size_t frames) : value_(value), left_(frames) {}
    int sampleRate() const override { return 8000; }
    int channels() const override { return 1; }
    // Gives fewer frames than asked when the count runs out, then 0.
    size_t read(int16_t* out, size_t frames) override {
        const size_t n = std::min(frames, left_);
        std::fill(out, out + n, value_);
        left_ -= n;
        return n;
    }

  private:
    int16_t value_;
    size_t left_;
};

class CollectingSink : public platform::sound::CaptureSink {
  public:
    void write(const int16_t* s, size_t n) override {
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), s, s + n);
    }
    std::vector<int16_t> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

  private:
    std::mutex mutex_;
    std::vector<int16_t> samples_;
};

}  // namespace kestrin::siptest
