#include "platform/sound/line/JitterBuffer.h"

#include <algorithm>

namespace platform::sound {

JitterBuffer::JitterBuffer(size_t prefill, size_t maxDepth)
    : prefill_(std::max<size_t>(1, prefill)),
      maxDepth_(std::clamp(maxDepth, prefill_, kSlots - 1)),
      slots_(kSlots) {}

void JitterBuffer::reset() {
    for (auto& s : slots_) s.used = false;
    count_ = 0;
    started_ = false;
    haveNext_ = false;
}

void JitterBuffer::put(uint16_t seq, const int16_t* frame) {
    if (!haveNext_) {
        next_ = seq;
        haveNext_ = true;
    }
    int16_t ahead = static_cast<int16_t>(seq - next_);
    if (ahead < 0 && !started_ && ahead > -static_cast<int>(kSlots)) {
        // Still filling: an earlier frame arrived late but in time to be played first.
        next_ = seq;
        ahead = 0;
    }
    if (ahead < 0 && ahead > -static_cast<int>(kSlots)) return;  // too late
    if (ahead < 0 || ahead >= static_cast<int>(kSlots)) {
        // A jump far away: the sender restarted its numbering. Start again from here.
        reset();
        next_ = seq;
        haveNext_ = true;
    }
    Slot& s = slots_[seq % kSlots];
    if (s.used && s.seq == seq) return;  // duplicate
    if (!s.used) ++count_;
    s.used = true;
    s.seq = seq;
    std::copy(frame, frame + kFrame, s.samples.begin());
}

void JitterBuffer::get(int16_t* out) {
    std::fill(out, out + kFrame, int16_t{0});
    if (!started_) {
        if (count_ < prefill_) return;
        started_ = true;
    }
    while (count_ > maxDepth_) {
        Slot& old = slots_[next_ % kSlots];
        if (old.used && old.seq == next_) {
            old.used = false;
            --count_;
        }
        ++next_;
    }
    Slot& s = slots_[next_ % kSlots];
    if (s.used && s.seq == next_) {
        std::copy(s.samples.begin(), s.samples.end(), out);
        s.used = false;
        --count_;
        ++next_;
    } else if (count_ == 0) {
        started_ = false;  // ran dry: wait for a prefill again, keep the numbering
    } else {
        ++next_;  // lost frame
    }
}

}  // namespace platform::sound
