#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::telephony::sip {

// One RTP packet (RFC 3550) as it came: the fixed header's fields and the payload, with the
// CSRC list, a header extension and padding taken off. The payload points into the datagram.
struct RtpPacket {
    uint8_t type = 0;
    bool marker = false;
    uint16_t seq = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

// Reads a datagram as RTP version 2. None for another version, or for a datagram shorter than
// what its header says it holds.
std::optional<RtpPacket> parseRtp(const uint8_t* p, size_t n);

}  // namespace platform::telephony::sip
