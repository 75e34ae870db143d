#include "platform/telephony/modem/CaptureHold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace platform::telephony::modem {

namespace {

constexpr size_t kBlock = 400;  // 50 ms

struct Measure {
    double level = 0;   // mean absolute value
    int crossings = 0;  // zero crossings: the pitch of a steady tone
};

Measure measure(const std::deque<int16_t>& s, size_t from) {
    Measure m;
    for (size_t i = from; i < from + kBlock; ++i) {
        m.level += std::abs(static_cast<int>(s[i]));
        if (i > from && (s[i] < 0) != (s[i - 1] < 0)) ++m.crossings;
    }
    m.level /= kBlock;
    return m;
}

}  // namespace

std::vector<int16_t> CaptureHold::push(const std::vector<int16_t>& samples) {
    held_.insert(held_.end(), samples.begin(), samples.end());
    std::vector<int16_t> ready;
    if (held_.size() > kHold) {
        const auto n = static_cast<std::ptrdiff_t>(held_.size() - kHold);
        ready.assign(held_.begin(), held_.begin() + n);
        held_.erase(held_.begin(), held_.begin() + n);
    }
    return ready;
}

void CaptureHold::cutTrailingTone(size_t keep) {
    // From the end back, blocks that are quiet or sound like the last loud block (the same
    // level within half and the same pitch within a sixth) are the tone; the first block that
    // is neither is the caller.
    constexpr double kQuiet = 200;
    size_t start = held_.size() - held_.size() % kBlock;
    std::optional<Measure> tone;
    while (start >= kBlock) {
        const Measure m = measure(held_, start - kBlock);
        if (m.level >= kQuiet) {
            if (!tone) {
                tone = m;
            } else {
                const bool sameLevel = m.level > tone->level / 2 && m.level < tone->level * 2;
                const bool samePitch =
                    std::abs(m.crossings - tone->crossings) <= std::max(2, tone->crossings / 6);
                if (!sameLevel || !samePitch) break;
            }
        }
        start -= kBlock;
    }
    if (!tone) return;  // nothing but quiet: nothing to tell apart
    held_.resize(std::min(held_.size(), start + keep));
}

std::vector<int16_t> CaptureHold::flush() {
    std::vector<int16_t> all(held_.begin(), held_.end());
    held_.clear();
    return all;
}

}  // namespace platform::telephony::modem
