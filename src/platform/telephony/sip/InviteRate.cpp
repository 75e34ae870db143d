#include "platform/telephony/sip/InviteRate.h"

namespace platform::telephony::sip {

namespace {
constexpr uint64_t kWindowMs = 1000;
}

bool InviteRate::admit(const SourceAddress& source, uint64_t nowMs) {
    auto it = recent_.find(source);
    if (it == recent_.end()) {
        if (recent_.size() >= kMaxSources) makeRoom(nowMs);
        it = recent_.emplace(source, Arrivals{}).first;
    }
    Arrivals& a = it->second;
    // The oldest of the last kPerSecond admitted: within the window, this one is one too many.
    if (a.count == kPerSecond && nowMs - a.at[a.next] < kWindowMs) return false;
    a.at[a.next] = nowMs;
    a.next = (a.next + 1) % kPerSecond;
    if (a.count < kPerSecond) ++a.count;
    return true;
}

void InviteRate::makeRoom(uint64_t nowMs) {
    // Sources quiet for a window have a clean slate anyway.
    std::erase_if(recent_,
                  [nowMs](const auto& e) { return nowMs - e.second.latest() >= kWindowMs; });
    // Many sources at once are forged more often than not; forgetting them all costs one
    // allowance each, while sweeping a full table at every INVITE would cost the loop.
    if (recent_.size() > kMaxSources * 3 / 4) recent_.clear();
}

}  // namespace platform::telephony::sip
