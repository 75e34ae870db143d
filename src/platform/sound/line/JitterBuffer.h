#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::sound {

// Places the caller's audio on the sender's timeline (the RTP timestamp, in samples) and hands
// out one 20 ms frame per tick of the line's media clock. Packets may carry any number of
// samples and arrive in any order or twice: a sample lands where its timestamp says, once, and
// a packet whose sequence number is already held (not yet played to its end) is a copy and
// adds nothing, whatever its timestamp says. A sender's sequence numbers and timestamps rise
// together, so a packet numbered at or before the newest one yet dated after it is not the
// sender's and adds nothing either (a copy of a packet already played, re-dated to take the
// place of audio still to come).
//
// It first waits until `prefill` frames' worth of audio is held, so small jitter costs nothing;
// samples that never came play as silence; when it runs dry (the caller paused sending) it
// waits for a prefill again and takes the timeline up from the next packet, whatever its
// timestamp; when the sender's clock runs faster than ours it drops the oldest audio beyond
// `maxDepth` frames. Packets longer than a frame raise both figures by what they carry
// beyond a frame. A timestamp far outside the buffer's reach (a sender that restarted its
// clock) starts it afresh.
//
// Not thread-safe: the line's media thread owns it. Nothing is allocated after construction.
class JitterBuffer {
  public:
    static constexpr size_t kFrame = 160;
    // How far ahead of the play-out point audio can be held, in samples (about a second).
    static constexpr size_t kCapacity = 8192;
    // The most one packet brings; more is cut off (G.711 packets are at most a few 10 ms).
    static constexpr size_t kMaxPacket = kCapacity / 4;

    explicit JitterBuffer(size_t prefill = 3, size_t maxDepth = 10);

    // `count` samples whose first one has the RTP timestamp `timestamp`, from the packet of
    // RTP sequence number `seq`.
    void put(uint16_t seq, uint32_t timestamp, const int16_t* samples, size_t count);
    // The frame due now, or silence.
    void get(int16_t* out);
    // Forgets everything: the next packet starts a new timeline.
    void reset();

    // Samples held.
    size_t depth() const { return count_; }

  private:
    // A packet with samples still to play: its sequence number, and the timestamp just after it.
    struct Held {
        uint16_t seq;
        uint32_t end;
    };
    // Packets of 5 ms, the shortest G.711 packetisation, filling the whole capacity.
    static constexpr size_t kMaxHeld = kCapacity / 40;

    // Takes the sample due at the play-out point (0 when absent) and moves the point on.
    int16_t take();
    void forgetPlayed();
    // Whether `seq` at `timestamp` contradicts the newest packet taken.
    bool outOfStep(uint16_t seq, uint32_t timestamp) const;

    size_t prefill_;   // samples
    size_t maxDepth_;  // samples
    std::vector<int16_t> samples_;
    std::vector<uint8_t> present_;
    std::vector<Held> held_;  // in the order they came
    size_t count_ = 0;
    size_t packet_ = 0;  // the longest packet seen, in samples
    bool started_ = false;
    bool anchored_ = false;
    uint32_t next_ = 0;  // the timestamp of the sample due at the next get
    // The packet with the highest sequence number taken on this timeline.
    bool haveNewest_ = false;
    uint16_t newestSeq_ = 0;
    uint32_t newestTs_ = 0;
};

}  // namespace platform::sound
