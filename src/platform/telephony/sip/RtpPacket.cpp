/*
 * Checks a datagram's lengths against its own header fields, then reads them in network byte order
 * without copying the payload.
 */
#include "platform/telephony/sip/RtpPacket.h"

namespace platform::telephony::sip {

namespace {

constexpr size_t kHeader = 12;

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t{get16(p)} << 16 | get16(p + 2);
}

}  // namespace

std::optional<RtpPacket> parseRtp(const uint8_t* p, size_t n) {
    if (n < kHeader || (p[0] >> 6) != 2) return std::nullopt;
    // The low four bits count 4-byte CSRC entries: a first byte of 0x82 gives 12 + 8 = 20.
    size_t header = kHeader + 4 * size_t(p[0] & 0x0F);
    if (p[0] & 0x10) {  // header extension: 16 bits of profile, 16 of length in words
        if (n < header + 4) return std::nullopt;
        header += 4 + 4 * size_t(get16(p + header + 2));
    }
    size_t end = n;
    if (p[0] & 0x20) {  // padding: its last byte counts it, itself included
        if (p[n - 1] == 0 || p[n - 1] > n) return std::nullopt;
        end -= p[n - 1];
    }
    // Catches an extension or padding that overruns the datagram; equality is allowed and gives an
    // empty payload.
    if (end < header) return std::nullopt;
    RtpPacket r;
    r.type = p[1] & 0x7F;
    r.marker = (p[1] & 0x80) != 0;
    r.seq = get16(p + 2);
    r.timestamp = get32(p + 4);
    r.ssrc = get32(p + 8);
    r.payload = p + header;
    r.size = end - header;
    return r;
}

}  // namespace platform::telephony::sip
