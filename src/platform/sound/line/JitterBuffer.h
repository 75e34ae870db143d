#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::sound {

// Reorders the caller's 20 ms frames by RTP sequence number and hands one out per tick of the
// line's media clock. It first waits for `prefill` frames, so small jitter costs nothing; a
// missing frame plays as silence; when it runs dry (the caller paused sending) it waits for a
// prefill again; when the sender's clock runs faster than ours it drops the oldest frames
// beyond `maxDepth`.
//
// Not thread-safe: the line's media thread owns it.
class JitterBuffer {
  public:
    static constexpr size_t kFrame = 160;
    static constexpr size_t kSlots = 32;

    explicit JitterBuffer(size_t prefill = 3, size_t maxDepth = 10);

    void put(uint16_t seq, const int16_t* frame);
    // The frame due now, or silence.
    void get(int16_t* out);

    size_t depth() const { return count_; }

  private:
    struct Slot {
        bool used = false;
        uint16_t seq = 0;
        std::array<int16_t, kFrame> samples{};
    };
    void reset();

    size_t prefill_;
    size_t maxDepth_;
    std::vector<Slot> slots_;
    size_t count_ = 0;
    bool started_ = false;
    bool haveNext_ = false;
    uint16_t next_ = 0;  // the sequence number due at the next get
};

}  // namespace platform::sound
