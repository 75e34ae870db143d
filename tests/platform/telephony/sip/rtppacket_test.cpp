// What the line takes from a caller's RTP datagram: the header's fields and the payload, with
// everything the header says comes before or after it taken off, and nothing read past the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/telephony/sip/RtpPacket.h"

namespace {

using platform::telephony::sip::parseRtp;

std::vector<uint8_t> bytes(std::initializer_list<int> b) {
    return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(RtpPacket, TakesOffCsrcsExtensionAndPaddingAndRefusesWhatDoesNotAdd) {
    // Version 2, marker, type 8, seq 0x0102, timestamp 0x03040506, SSRC 0x0708090A.
    const auto fixed = bytes({0x80, 0x88, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    struct Case {
        const char* what;
        std::vector<uint8_t> head;  // replaces the first byte of the fixed header and follows it
        std::vector<uint8_t> tail;
        int payloadAt;  // -1: refused
        size_t size;
    } cases[] = {
        {"plain", {0x80}, {0xAA, 0xBB}, 12, 2},
        {"no payload", {0x80}, {}, 12, 0},
        {"two CSRCs", {0x82, 0, 0, 0, 1, 0, 0, 0, 2}, {0xAA}, 20, 1},
        {"extension of one word", {0x90, 0xBE, 0xDE, 0, 1, 1, 2, 3, 4}, {0xAA}, 20, 1},
        {"padding of three", {0xA0}, {0xAA, 0, 0, 3}, 12, 1},
        {"CSRCs beyond the end", {0x8F}, {0xAA}, -1, 0},
        {"extension beyond the end", {0x90, 0xBE, 0xDE, 0, 9}, {}, -1, 0},
        {"extension header cut", {0x90, 0xBE}, {}, -1, 0},
        {"padding longer than the packet", {0xA0}, {0xFF}, -1, 0},
        {"padding of zero", {0xA0}, {0xAA, 0}, -1, 0},
        {"version 1", {0x40}, {0xAA}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> d(fixed);
        d[0] = c.head[0];
        d.insert(d.end(), c.head.begin() + 1, c.head.end());
        d.insert(d.end(), c.tail.begin(), c.tail.end());
        const auto r = parseRtp(d.data(), d.size());
        if (c.payloadAt < 0) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, 8);
        EXPECT_TRUE(r->marker);
        EXPECT_EQ(r->seq, 0x0102);
        EXPECT_EQ(r->timestamp, 0x03040506u);
        EXPECT_EQ(r->ssrc, 0x0708090Au);
        EXPECT_EQ(r->payload, d.data() + c.payloadAt);
        EXPECT_EQ(r->size, c.size);
    }
    EXPECT_FALSE(parseRtp(fixed.data(), 11)) << "shorter than a header";
}

}  // namespace
