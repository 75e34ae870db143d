// Which of the caller's audio packets the line takes by their length: the stream's own
// packetisation, learned from its first packets, whatever ptime the phone keeps to.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/telephony/sip/Packetisation.h"

namespace platform::telephony::sip {
namespace {

// One packet offered to accept() and the answer it must get. `after` moves the clock before the
// packet is offered, so a row of packets sets its own timing as well as its sequence numbers.
struct Packet {
    uint16_t seq;
    size_t samples;
    bool taken;
    int after = 20;  // ms since the packet before it
};

// Lengths are in samples at 8 kHz, so 20 ms is 160. Two packets of one length with neighbouring
// sequence numbers settle the length. Where the learned length stops, count from its last packet:
// the 240s at 30, 60, 90 and 119 ms are refused, and the one at 120 ms, six packet times on, is
// taken. In the last case the gap after 12 makes the run start at 14, and it is 16, the third in
// sequence, that gets in.
TEST(Packetisation, LearnsTheStreamsPacketLengthThenRefusesEveryOther) {
    const struct Case {
        const char* what;
        std::vector<Packet> packets;
        size_t learned;
    } cases[] = {
        {"20 ms: an oversized packet and a short one are refused",
         {{10, 160, true}, {11, 160, true}, {12, 1388, false}, {13, 160, true}, {14, 80, false}},
         160},
        {"10 ms", {{10, 80, true}, {11, 80, true}, {12, 80, true}, {13, 160, false}}, 80},
        {"30 ms", {{10, 240, true}, {11, 240, true}, {12, 160, false}, {13, 240, true}}, 240},
        {"40 ms", {{10, 320, true}, {11, 320, true}, {12, 1388, false}}, 320},
        {"60 ms", {{10, 480, true}, {11, 480, true}, {12, 480, true}}, 480},
        {"learned across the wrap of the sequence numbers",
         {{65535, 160, true}, {0, 160, true}, {1, 1388, false}},
         160},
        {"an oversized packet before the stream's own is taken, but not learned from",
         {{10, 160, true}, {11, 1388, true}, {12, 160, true}, {13, 160, true}, {14, 1388, false}},
         160},
        {"two packets of one length are learned from only in sequence",
         {{10, 1388, true}, {12, 1388, true}, {11, 160, true}, {12, 160, true}, {30, 1388, false}},
         160},
        {"a burst of another length beside the stream's own packets is refused",
         {{10, 160, true},
          {11, 160, true},
          {500, 1388, false, 1},
          {501, 1388, false, 0},
          {502, 1388, false, 0},
          {503, 1388, false, 0},
          {12, 160, true, 19},
          {504, 1388, false, 1},
          {505, 1388, false, 50},
          {506, 1388, false, 50},
          {13, 160, true, 19}},
         160},
        {"a new length is taken once the learned one has stopped for a few packet times",
         {{10, 160, true},
          {11, 160, true},
          {12, 240, false, 30},
          {13, 240, false, 30},
          {14, 240, false, 30},
          {15, 240, false, 29},
          {16, 240, true, 1},
          {17, 240, true, 30},
          {18, 160, false, 30}},
         240},
        {"and only from a run in sequence",
         {{10, 160, true},
          {11, 160, true},
          {12, 240, false, 500},
          {14, 240, false},
          {15, 240, false},
          {16, 240, true}},
         240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Packetisation p;
        // The clock is made up and moves only by `after`: nothing sleeps, and 119 ms and 120 ms
        // are told apart exactly.
        auto now = Packetisation::Clock::time_point{} + std::chrono::hours(1);
        int i = 0;
        for (const Packet& packet : c.packets) {
            now += std::chrono::milliseconds(packet.after);
            EXPECT_EQ(p.accept(packet.seq, packet.samples, now), packet.taken) << "packet " << i++;
        }
        EXPECT_EQ(p.size(), c.learned);
    }
}

// Every call is given the same instant, so a 240 cannot get in because the 160s have stopped; only
// relearn() opens the way. Afterwards the roles are swapped: 240 is learned from 500 and 501, and
// 160 is refused.
TEST(Packetisation, ANewStreamIsLearnedAgain) {
    Packetisation p;
    const auto now = Packetisation::Clock::now();
    EXPECT_TRUE(p.accept(10, 160, now));
    EXPECT_TRUE(p.accept(11, 160, now));
    EXPECT_FALSE(p.accept(12, 240, now));
    p.relearn();
    EXPECT_EQ(p.size(), 0u);
    EXPECT_TRUE(p.accept(500, 240, now));
    EXPECT_TRUE(p.accept(501, 240, now));
    EXPECT_FALSE(p.accept(502, 160, now));
}

}  // namespace
}  // namespace platform::telephony::sip
