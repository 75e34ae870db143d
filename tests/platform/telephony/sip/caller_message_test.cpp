// What the line records of a call is the caller's: the message the machine stores from the
// line's WaveIn, while someone who can send from the caller's own address and port sends RTP
// of their own into the call. Real time on loopback: the caller talks for three seconds.
#include <gtest/gtest.h>

#include "ScriptedCaller.h"
#include "support/RtpKit.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

constexpr uint32_t kCaller = 0x1111;
constexpr uint8_t kVoice = 0x21;  // the caller's audio, one mu-law value
constexpr uint8_t kOther = 0x26;  // what the intruder sends
constexpr int kTalk = 150;        // 20 ms packets: three seconds
constexpr int kIntruderFrom = 25;

class CallerMessage : public ::testing::Test {
  protected:
    CallerMessage() : line(config()), caller(line.port) {}

    static platform::telephony::sip::LineConfig config() {
        platform::telephony::sip::LineConfig c;
        c.ringIntervalMs = 300;
        return c;
    }

    // Rings, has the machine answer and acknowledges; from then on the line's WaveIn is
    // recorded, as the machine records a message.
    void connect() {
        auto ringing = caller.ring();
        ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
        ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
        call = line.events.lastCall();
        call->Answer();
        ASSERT_TRUE(caller.answered()) << "no 200";
        for (auto& d : line.sound.inputs())
            if (d->info().name == "WaveIn 0") recording = d->start(message);
        ASSERT_TRUE(recording);
    }

    // The caller talks for kTalk packets, 20 ms apart; after each, `intrude(i)` may send more.
    template <typename Intrude>
    void talk(Intrude intrude) {
        for (int i = 0; i < kTalk; ++i) {
            caller.audio(caller.media, 1, kCaller, kVoice, 20ms);
            intrude(i);
        }
        // The jitter buffer holds the last few packets: wait until they are recorded.
        const size_t until = message->samples().size() + 8 * 160;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (message->samples().size() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    }

    // The 20 ms windows of the message that are mostly the given value.
    int windows(uint8_t value) {
        const int16_t v = ulawDecode(value);
        const auto s = message->samples();
        int n = 0;
        for (size_t w = 0; w + 160 <= s.size(); w += 160)
            n += std::count(s.begin() + w, s.begin() + w + 160, v) > 80;
        return n;
    }

    void TearDown() override {
        if (call && call->CallState() == tel::CS_CONNECTED) caller.bye();
    }

    LineUnderTest line;
    ScriptedCaller caller;
    std::shared_ptr<tel::Call> call;
    std::shared_ptr<CollectingSink> message = std::make_shared<CollectingSink>();
    std::unique_ptr<platform::sound::Stream> recording;
};

TEST_F(CallerMessage, AnotherSsrcFromTheCallersAddressDoesNotTakeTheMessageOver) {
    connect();
    // A burst of three packets of another SSRC, then one of it beside each of the caller's.
    talk([&](int i) {
        if (i >= kIntruderFrom)
            caller.audio(caller.media, i == kIntruderFrom ? 3 : 1, 0x6666, kOther);
    });
    EXPECT_EQ(windows(kOther), 0);
    EXPECT_GE(windows(kVoice), kTalk * 8 / 10);
}

TEST_F(CallerMessage, PacketsThatWouldFillTheCallersFutureAudioAreRefused) {
    connect();
    talk([&](int i) {
        if (i < kIntruderFrom) return;
        const auto [seq, ts] = caller.next(kCaller);
        if (i % 8 == 0)  // 1,388 bytes of the caller's SSRC, dated where its next packet goes
            caller.media.send(
                rtpPacket(0, seq, ts, std::string(1388, char(kOther)), false, kCaller),
                caller.lineMedia);
        if (i % 8 == 4)  // a copy of the caller's latest packet, dated two packets ahead
            caller.media.send(rtpPacket(0, static_cast<uint16_t>(seq - 1), ts + 320,
                                        std::string(160, char(kOther)), false, kCaller),
                              caller.lineMedia);
    });
    EXPECT_EQ(windows(kOther), 0);
    EXPECT_GE(windows(kVoice), kTalk * 8 / 10);
}

}  // namespace
}  // namespace kestrin::siptest
