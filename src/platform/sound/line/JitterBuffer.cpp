#include "platform/sound/line/JitterBuffer.h"

#include <algorithm>

namespace platform::sound {

namespace {

constexpr int64_t kReach = static_cast<int64_t>(JitterBuffer::kCapacity);
// How far behind the newest sequence number a packet is taken for a late one of the same
// sender; further behind it is a sender that renumbered, and its timestamps decide.
constexpr int kSeqWindow = 1000;

}  // namespace

JitterBuffer::JitterBuffer(size_t prefill, size_t maxDepth)
    : prefill_(std::max<size_t>(1, prefill) * kFrame),
      maxDepth_(std::clamp(maxDepth * kFrame, prefill_, kCapacity / 2)),
      samples_(kCapacity),
      present_(kCapacity) {
    held_.reserve(kMaxHeld);
}

void JitterBuffer::reset() {
    std::fill(present_.begin(), present_.end(), uint8_t{0});
    held_.clear();
    count_ = 0;
    started_ = false;
    anchored_ = false;
    packet_ = 0;
    haveNewest_ = false;
}

bool JitterBuffer::outOfStep(uint16_t seq, uint32_t timestamp) const {
    if (!haveNewest_) return false;
    const int behind = -static_cast<int16_t>(static_cast<uint16_t>(seq - newestSeq_));
    const int64_t later = static_cast<int32_t>(timestamp - newestTs_);
    return behind >= 0 && behind < kSeqWindow && later > 0 && later < kReach;
}

void JitterBuffer::put(uint16_t seq, uint32_t timestamp, const int16_t* samples, size_t count) {
    if (count == 0) return;
    count = std::min(count, kMaxPacket);
    // While nothing is held and nothing plays, the timeline is free to follow the sender: the
    // first packet of all, or a new talk spurt after a pause.
    if (!anchored_ || (!started_ && count_ == 0)) {
        next_ = timestamp;
        anchored_ = true;
        held_.clear();
        haveNewest_ = false;
    }
    for (const Held& h : held_)
        if (h.seq == seq) return;
    if (outOfStep(seq, timestamp)) return;
    int64_t ahead = static_cast<int32_t>(timestamp - next_);
    if (ahead < 0 && ahead > -kReach && !started_) {
        // Still filling: earlier audio arrived late but in time to be played first. Held audio
        // that now lies beyond the reach from the earlier start is let go.
        for (int64_t i = 1; i <= -ahead; ++i) {
            const size_t slot = (next_ - static_cast<uint32_t>(i)) % kCapacity;
            if (present_[slot]) {
                present_[slot] = 0;
                --count_;
            }
        }
        next_ = timestamp;
        ahead = 0;
    } else if (ahead <= -kReach || ahead + static_cast<int64_t>(count) > kReach) {
        // Far away: the sender restarted its clock. Start again from here.
        reset();
        next_ = timestamp;
        anchored_ = true;
        ahead = 0;
    } else if (ahead + static_cast<int64_t>(count) <= 0) {
        return;  // too late: its time has passed
    }
    packet_ = std::max(packet_, count);
    if (!haveNewest_ || static_cast<int16_t>(static_cast<uint16_t>(seq - newestSeq_)) > 0) {
        haveNewest_ = true;
        newestSeq_ = seq;
        newestTs_ = timestamp;
    }
    if (held_.size() == kMaxHeld) held_.erase(held_.begin());
    held_.push_back({seq, timestamp + static_cast<uint32_t>(count)});
    // A packet that straddles the play-out point keeps the part still to come.
    // What is already held stays: a copy adds only what was missing.
    for (size_t i = ahead < 0 ? static_cast<size_t>(-ahead) : 0; i < count; ++i) {
        const size_t slot = (timestamp + i) % kCapacity;
        if (present_[slot]) continue;
        present_[slot] = 1;
        samples_[slot] = samples[i];
        ++count_;
    }
}

int16_t JitterBuffer::take() {
    const size_t slot = next_ % kCapacity;
    ++next_;
    if (!present_[slot]) return 0;
    present_[slot] = 0;
    --count_;
    return samples_[slot];
}

void JitterBuffer::forgetPlayed() {
    std::erase_if(held_,
                  [this](const Held& h) { return static_cast<int32_t>(h.end - next_) <= 0; });
}

void JitterBuffer::get(int16_t* out) {
    // Audio comes a packet at a time: packets longer than a frame need that much more held to
    // ride out the same jitter.
    const size_t extra = packet_ > kFrame ? packet_ - kFrame : 0;
    if (!started_) {
        if (count_ < prefill_ + extra) {
            std::fill(out, out + kFrame, int16_t{0});
            return;
        }
        started_ = true;
    }
    while (count_ > maxDepth_ + extra) take();
    const size_t before = count_;
    for (size_t i = 0; i < kFrame; ++i) out[i] = take();
    forgetPlayed();
    // Ran dry (nothing was due and nothing is held): wait for a prefill again. A frame that
    // emptied the buffer does not count, so audio that comes on time after it plays on time.
    if (before == 0) started_ = false;
}

}  // namespace platform::sound
