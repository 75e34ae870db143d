#pragma once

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
// One thread (the call's media thread).
class Packetisation {
  public:
    // Whether to take this audio packet of `samples` samples.
    bool accept(uint16_t seq, size_t samples);
    // A new stream (a new SSRC, or new SDP): its packetisation is learned again.
    void relearn() { *this = {}; }

    // Samples a packet, once learned; 0 until then.
    size_t size() const { return size_; }

  private:
    size_t size_ = 0;
    bool previous_ = false;  // a packet to learn from came before
    uint16_t previousSeq_ = 0;
    size_t previousSamples_ = 0;
};

}  // namespace platform::telephony::sip
