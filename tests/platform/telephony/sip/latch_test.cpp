// Which packets a call's media takes, packet by packet, without a network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/telephony/sip/SourceLatch.h"

namespace platform::telephony::sip {
namespace {

using V = SourceLatch::Verdict;

// Builds an IPv4 endpoint inside the family-neutral sockaddr_storage that the latch takes. The
// storage is zeroed first, so bytes the IPv4 view does not cover hold no garbage. The address must
// be a dotted literal, since inet_pton resolves no host names, and the port is given in host
// order.
sockaddr_storage at(const char* ip, uint16_t port) {
    sockaddr_storage s{};
    auto& a = reinterpret_cast<sockaddr_in&>(s);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return s;
}

// The four endpoints overlap on purpose: kReal shares its port with kSdp, kStranger its address
// with kReal, kOtherPort its address with kSdp. A comparison of the address alone or the port
// alone would therefore mix two of them up.
const sockaddr_storage kSdp = at("192.168.77.2", 4000);        // what the caller's SDP names
const sockaddr_storage kReal = at("127.0.0.1", 4000);          // where its RTP comes from
const sockaddr_storage kStranger = at("127.0.0.1", 4002);      // a third source
const sockaddr_storage kOtherPort = at("192.168.77.2", 4001);  // the SDP's address, not its port

// One step of a case. The source is held by pointer, so it must outlive the table; the rows point
// at the constants above.
struct Packet {
    const sockaddr_storage* from;
    uint32_t ssrc;
    uint16_t seq;
    V expected;
    // Comes last so that a row can leave it out. Rows set it to hit a limit exactly: in the
    // restart case SSRC 1 is last heard at 40 ms, packet 904 comes at 159 ms and is dropped after
    // 119 ms of quiet, and 905 at 160 ms restarts after 120 ms.
    int after = 20;  // ms since the packet before it: one 20 ms packet time unless said
};

struct Case {
    const char* what;
    std::vector<Packet> packets;
    // Checked once, after the last packet. A case that accepts nothing expects kSdp here, because
    // the latch aims at the SDP endpoint until it learns another.
    const sockaddr_storage* target;  // where our RTP goes afterwards
};

// The SDP endpoint is accepted at its first packet, while another source needs three consecutive
// sequence numbers of one SSRC: 100 and 101 are dropped, 102 is accepted.
TEST(SourceLatch, TakesTheSdpEndpointOrLearnsTheRealOneAndHoldsTheLock) {
    const Case cases[] = {
        {"the SDP endpoint is taken at its first packet, and keeps the lock",
         {{&kSdp, 1, 10, V::Accept},
          {&kReal, 2, 50, V::Drop},
          {&kReal, 2, 51, V::Drop},
          {&kReal, 2, 52, V::Drop},
          {&kReal, 2, 53, V::Drop},
          {&kSdp, 1, 11, V::Accept}},
         &kSdp},
        {"another source is learned from a run of consecutive packets of one SSRC",
         {{&kReal, 7, 100, V::Drop},
          {&kReal, 7, 101, V::Drop},
          {&kReal, 7, 102, V::Accept},
          {&kReal, 7, 103, V::Accept}},
         &kReal},
        {"a run wraps around the sequence numbers",
         {{&kReal, 7, 65534, V::Drop}, {&kReal, 7, 65535, V::Drop}, {&kReal, 7, 0, V::Accept}},
         &kReal},
        {"a gap in the sequence numbers starts the run again",
         {{&kReal, 7, 100, V::Drop},
          {&kReal, 7, 101, V::Drop},
          {&kReal, 7, 103, V::Drop},
          {&kReal, 7, 104, V::Drop},
          {&kReal, 7, 105, V::Accept}},
         &kReal},
        {"a gap, a second SSRC or a second source breaks the run",
         {{&kReal, 7, 100, V::Drop},
          {&kReal, 7, 102, V::Drop},
          {&kReal, 8, 103, V::Drop},
          {&kStranger, 8, 104, V::Drop},
          {&kReal, 8, 105, V::Drop},
          {&kOtherPort, 8, 106, V::Drop}},
         &kSdp},
        {"after the lock a third source is dropped, whatever its SSRC",
         {{&kReal, 7, 100, V::Drop},
          {&kReal, 7, 101, V::Drop},
          {&kReal, 7, 102, V::Accept},
          {&kStranger, 7, 103, V::Drop},
          {&kStranger, 9, 1, V::Drop},
          {&kStranger, 9, 2, V::Drop},
          {&kStranger, 9, 3, V::Drop},
          {&kStranger, 9, 4, V::Drop},
          {&kReal, 7, 103, V::Accept}},
         &kReal},
        {"the SDP endpoint, speaking late, outranks a learned source",
         {{&kReal, 7, 100, V::Drop},
          {&kReal, 7, 101, V::Drop},
          {&kReal, 7, 102, V::Accept},
          {&kSdp, 1, 10, V::Restart},
          {&kReal, 7, 103, V::Drop}},
         &kSdp},
        {"a stray SSRC from the locked source is dropped packet by packet",
         {{&kSdp, 1, 10, V::Accept},
          {&kSdp, 66, 500, V::Drop},
          {&kSdp, 1, 11, V::Accept},
          {&kSdp, 66, 501, V::Drop},
          {&kSdp, 66, 502, V::Drop},
          {&kSdp, 1, 12, V::Accept},
          {&kSdp, 66, 503, V::Drop},
          {&kSdp, 1, 13, V::Accept}},
         &kSdp},
        {"a burst of another SSRC while the caller's stream goes on is dropped, and so is "
         "that SSRC sent beside the caller's",
         {{&kSdp, 1, 10, V::Accept},
          {&kSdp, 2, 900, V::Drop, 5},
          {&kSdp, 2, 901, V::Drop, 0},
          {&kSdp, 2, 902, V::Drop, 0},
          {&kSdp, 2, 903, V::Drop, 0},
          {&kSdp, 2, 904, V::Drop, 0},
          {&kSdp, 1, 11, V::Accept, 15},
          {&kSdp, 2, 905, V::Drop, 1},
          {&kSdp, 1, 12, V::Accept, 19},
          {&kSdp, 2, 906, V::Drop, 1},
          {&kSdp, 2, 907, V::Drop, 10},
          {&kSdp, 2, 908, V::Drop, 10},
          {&kSdp, 1, 13, V::Accept, 0}},
         &kSdp},
        {"a restart of the caller's stream (its SSRC stops, a run of a new one follows) is "
         "taken once the old one has been quiet for a few packet times",
         {{&kSdp, 1, 10, V::Accept},
          {&kSdp, 1, 11, V::Accept},
          {&kSdp, 2, 900, V::Drop},
          {&kSdp, 2, 901, V::Drop},
          {&kSdp, 2, 902, V::Drop},
          {&kSdp, 2, 903, V::Drop},
          {&kSdp, 2, 904, V::Drop, 39},
          {&kSdp, 2, 905, V::Restart, 1},
          {&kSdp, 2, 906, V::Accept},
          {&kSdp, 1, 12, V::Drop}},
         &kSdp},
        {"a restart needs its run too, however long the old stream has been quiet",
         {{&kSdp, 1, 10, V::Accept},
          {&kSdp, 2, 900, V::Drop, 1000},
          {&kSdp, 2, 902, V::Drop},
          {&kSdp, 2, 903, V::Drop},
          {&kSdp, 2, 904, V::Restart}},
         &kSdp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new latch for each case, so no lock or half-finished run carries over from the case
        // before.
        SourceLatch latch(kSdp);
        // Time is simulated and handed to offer, so even the case with a full second of quiet runs
        // without sleeping.
        auto now = SourceLatch::Clock::time_point{} + std::chrono::hours(1);
        int i = 0;
        for (const Packet& p : c.packets) {
            // The clock moves before the packet is offered, so the gap counts as quiet time when
            // the verdict is reached.
            now += std::chrono::milliseconds(p.after);
            EXPECT_EQ(latch.offer(*p.from, p.ssrc, p.seq, now), p.expected) << "packet " << i++;
        }
        EXPECT_TRUE(sameEndpoint(latch.target(), *c.target));
    }
}

TEST(SourceLatch, AMovedSdpEndpointIsLearnedAfresh) {
    SourceLatch latch(kSdp);
    // The same instant serves every offer, so no verdict below can come from a stream having gone
    // quiet.
    const auto now = SourceLatch::Clock::now();
    EXPECT_EQ(latch.offer(kSdp, 1, 10, now), V::Accept);
    latch.moveTo(kSdp);  // the same endpoint again (a resume): the lock stays
    EXPECT_TRUE(latch.locked());
    // A different endpoint drops the lock and redirects our RTP at once, before any packet has
    // come from there.
    latch.moveTo(kStranger);
    EXPECT_FALSE(latch.locked());
    EXPECT_TRUE(sameEndpoint(latch.target(), kStranger));
    // The former endpoint is now a source like any other: continuing its old SSRC and sequence
    // earns it nothing.
    EXPECT_EQ(latch.offer(kSdp, 1, 11, now), V::Drop);
    // The new SDP endpoint needs no run, just as the first one did not.
    EXPECT_EQ(latch.offer(kStranger, 5, 1, now), V::Accept);
}

}  // namespace
}  // namespace platform::telephony::sip
