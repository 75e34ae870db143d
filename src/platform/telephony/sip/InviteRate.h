#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/telephony/sip/SourceAddress.h"

namespace platform::telephony::sip {

// How many new calls each source may start: no more than `kPerSecond` within any second. Only
// the admitted ones count, so a caller that retries quickly after a refusal gets through once
// its second is up, and a flood from one source becomes at most kPerSecond calls a second. The
// table of sources is bounded: a flood from forged addresses costs a sweep now and then, never
// unbounded memory.
//
// Not thread-safe (the SIP loop uses it).
class InviteRate {
  public:
    static constexpr int kPerSecond = 5;
    static constexpr size_t kMaxSources = 4096;

    // Whether an INVITE from `source` arriving at `nowMs` (a steady clock) is within the limit;
    // if so it counts from now on.
    bool admit(const SourceAddress& source, uint64_t nowMs);

    size_t sources() const { return recent_.size(); }

  private:
    // The times of a source's last kPerSecond admitted INVITEs, a ring.
    struct Arrivals {
        std::array<uint64_t, kPerSecond> at{};
        unsigned next = 0;
        unsigned count = 0;
        uint64_t latest() const { return at[(next + kPerSecond - 1) % kPerSecond]; }
    };

    void makeRoom(uint64_t nowMs);

    std::unordered_map<SourceAddress, Arrivals, SourceAddressHash> recent_;
};

}  // namespace platform::telephony::sip
