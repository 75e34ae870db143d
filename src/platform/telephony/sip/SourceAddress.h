#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct sockaddr;

namespace platform::telephony::sip {

// A peer's IP address without its port, IPv4 kept in its IPv6-mapped form, so that a caller
// reaching a dual-stack socket and the same caller on an IPv4 one are one source.
struct SourceAddress {
    uint64_t high = 0;
    uint64_t low = 0;

    // An AF_INET or AF_INET6 address (any other family is the all-zero source).
    static SourceAddress of(const struct sockaddr& address);
    bool operator==(const SourceAddress&) const = default;
};

struct SourceAddressHash {
    size_t operator()(const SourceAddress& a) const noexcept {
        return std::hash<uint64_t>{}(a.high * 0x9E3779B97F4A7C15ull ^ a.low);
    }
};

}  // namespace platform::telephony::sip
