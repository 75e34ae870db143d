// Which of the caller's audio packets the line takes by their length: the stream's own
// packetisation, learned from its first packets, whatever ptime the phone keeps to.
#include <gtest/gtest.h>

#include <vector>

#include "platform/telephony/sip/Packetisation.h"

namespace platform::telephony::sip {
namespace {

struct Packet {
    uint16_t seq;
    size_t samples;
    bool taken;
};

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Packetisation p;
        int i = 0;
        for (const Packet& packet : c.packets)
            EXPECT_EQ(p.accept(packet.seq, packet.samples), packet.taken) << "packet " << i++;
        EXPECT_EQ(p.size(), c.learned);
    }
}

TEST(Packetisation, ANewStreamIsLearnedAgain) {
    Packetisation p;
    EXPECT_TRUE(p.accept(10, 160));
    EXPECT_TRUE(p.accept(11, 160));
    EXPECT_FALSE(p.accept(12, 240));
    p.relearn();
    EXPECT_EQ(p.size(), 0u);
    EXPECT_TRUE(p.accept(500, 240));
    EXPECT_TRUE(p.accept(501, 240));
    EXPECT_FALSE(p.accept(502, 160));
}

}  // namespace
}  // namespace platform::telephony::sip
