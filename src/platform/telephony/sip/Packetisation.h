#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::telephony::sip {

// How many samples the caller's audio packets carry. A phone keeps to one packetisation for a
// stream: the 20 ms the line offers, or the 10, 30, 40 or 60 ms some phones insist on. It is
// learned from the stream itself, once two packets in sequence carry the same number of
// samples; from then on a packet of any other length is refused, so that no single packet can
// fill the jitter buffer with audio of its own where the caller's next packets belong. Until
// it is learned every packet is taken.
//
// Should the stream change its packetisation after all (a media server behind the provider
// hands over to another one under the same SSRC), the new length is taken the way a new SSRC
// is (SourceLatch): once packets of the learned length have stopped for `kQuiet` and a run of
// `kRun` packets in sequence of the new one came since the last of them.
//
// One thread (the call's media thread).
class Packetisation {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRun = 3;
    static constexpr std::chrono::milliseconds kQuiet{120};

    // Whether to take this audio packet of `samples` samples, arrived at `now`.
    bool accept(uint16_t seq, size_t samples, Clock::time_point now);
    // A new stream (a new SSRC, or new SDP): its packetisation is learned again.
    void relearn() { *this = {}; }

    // Samples a packet, once learned; 0 until then.
    size_t size() const { return size_; }

  private:
    size_t size_ = 0;
    Clock::time_point heard_{};  // the latest packet of the learned length
    // The latest packets of one other length, in sequence.
    uint16_t runSeq_ = 0;
    size_t runSamples_ = 0;
    int run_ = 0;
};

}  // namespace platform::telephony::sip
