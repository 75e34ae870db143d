// A call's media against a scripted caller on loopback: where the line takes the caller's RTP
// from and sends its own, what a re-INVITE changes, and a 200 that is never acknowledged.
#include <gtest/gtest.h>

#include "ScriptedCaller.h"
#include "support/RtpKit.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

using platform::telephony::sip::LineConfig;

class CallMedia : public ::testing::Test {
  protected:
    explicit CallMedia(LineConfig c = config()) : line(std::move(c)), caller(line.port) {}

    static LineConfig config() {
        LineConfig c;
        c.ringIntervalMs = 300;
        return c;
    }

    // Rings, has the machine answer and, unless told not to, acknowledges the 200.
    SipMessage connect(bool acknowledge = true) {
        auto ringing = caller.ring();
        EXPECT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
        EXPECT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
        call = line.events.lastCall();
        call->Answer();
        auto ok = caller.answered(acknowledge);
        EXPECT_TRUE(ok) << "no 200";
        return ok.value_or(SipMessage{});
    }

    // Captures the line's WaveIn from now on.
    void capture() {
        for (auto& d : line.sound.inputs())
            if (d->info().name == "WaveIn 0") capturing = d->start(said);
    }
    // Whether the caller's audio of this mu-law value reached the capture within `timeout`.
    bool heard(uint8_t value, std::chrono::milliseconds timeout = 1000ms) {
        const int16_t v = ulawDecode(value);
        const auto until = std::chrono::steady_clock::now() + timeout;
        do {
            auto s = said->samples();
            if (std::count(s.begin(), s.end(), v) >= 160) return true;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
    // The number of RTP packets from the line that `peer` gets within `window`.
    static int packetsAt(const UdpPeer& peer, std::chrono::milliseconds window) {
        int n = 0;
        const auto until = std::chrono::steady_clock::now() + window;
        while (std::chrono::steady_clock::now() < until)
            if (peer.receive(std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now())))
                ++n;
        return n;
    }
    static void drain(const UdpPeer& peer) {
        while (peer.receive(0ms)) {
        }
    }
    std::string digits() {
        std::string d;
        for (auto& e : line.events.entries())
            if (auto* ev = dynamic_cast<tel::ITDigitDetectionEvent*>(e.event.get()))
                d += char(ev->Digit());
        return d;
    }
    std::string waitDigits(size_t count) {
        for (int i = 0; i < 100 && digits().size() < count; ++i) std::this_thread::sleep_for(10ms);
        return digits();
    }

    void TearDown() override {
        if (call && call->CallState() == tel::CS_CONNECTED) caller.bye();
    }

    LineUnderTest line;
    ScriptedCaller caller;
    std::shared_ptr<tel::Call> call;
    std::shared_ptr<CollectingSink> said = std::make_shared<CollectingSink>();
    std::unique_ptr<platform::sound::Stream> capturing;
};

TEST_F(CallMedia, RtpFromAnotherPortIsLearnedAndAnsweredThereAndThirdSourcesAreDropped) {
    connect();
    capture();
    // Until the caller is heard the line sends to what the SDP names.
    EXPECT_GT(packetsAt(caller.media, 100ms), 0);

    UdpPeer real, stranger;  // where the caller's RTP really comes from; someone else
    caller.audio(real, 20, 0xCA11E4, 0x21, 20ms);
    EXPECT_TRUE(heard(0x21));
    drain(caller.media);
    drain(real);
    EXPECT_GT(packetsAt(real, 300ms), 3);
    EXPECT_EQ(packetsAt(caller.media, 100ms), 0);

    // A third source is dropped, with an SSRC of its own or the caller's.
    caller.audio(stranger, 10, 0x5742, 0x33, 20ms);
    caller.audio(stranger, 10, 0xCA11E4, 0x34, 20ms);
    EXPECT_FALSE(heard(0x33, 200ms));
    EXPECT_FALSE(heard(0x34, 0ms));

    // Keys follow the same rule.
    call->DetectDigits(tel::LINEDIGITMODE_DTMF);
    caller.key(stranger, 2, 0xCA11E4);
    caller.key(real, 5, 0xCA11E4);
    EXPECT_EQ(waitDigits(1), "5");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(digits(), "5");
}

TEST_F(CallMedia, TheSdpEndpointIsTheFirstChoice) {
    connect();
    capture();
    UdpPeer other;
    caller.audio(caller.media, 5, 0x1111, 0x21, 20ms);
    caller.audio(other, 10, 0x2222, 0x22, 20ms);
    EXPECT_TRUE(heard(0x21));
    EXPECT_FALSE(heard(0x22, 200ms));
    drain(other);
    EXPECT_EQ(packetsAt(other, 100ms), 0);
}

TEST_F(CallMedia, AnSsrcChangeIsTakenOnlyAsTheStreamsRestart) {
    connect();
    capture();
    caller.audio(caller.media, 5, 0x1111, 0x21, 20ms);
    ASSERT_TRUE(heard(0x21));
    // A spoofer on the caller's own address, a packet now and then between the caller's.
    for (int i = 0; i < 10; ++i) {
        caller.audio(caller.media, 1, 0x1111, 0x21, 0ms);
        caller.audio(caller.media, 1, 0x6666, 0x26, 0ms);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(heard(0x26, 200ms));
    // The caller's phone restarts its stream: a new SSRC, packet after packet.
    caller.audio(caller.media, 10, 0x7777, 0x27, 20ms);
    EXPECT_TRUE(heard(0x27));
}

TEST_F(CallMedia, TheTelephoneEventAtTheCodecsRateIsAnsweredAndListenedFor) {
    caller.initialOffer().formats = {"0 PCMU/8000", "102 telephone-event/48000",
                                     "103 telephone-event/16000", "101 telephone-event/8000"};
    const SipMessage ok = connect();
    EXPECT_NE(ok.body.find("a=rtpmap:101 telephone-event/8000"), std::string::npos) << ok.body;
    EXPECT_EQ(ok.body.find("telephone-event/48000"), std::string::npos) << ok.body;
    call->DetectDigits(tel::LINEDIGITMODE_DTMF);
    caller.audio(caller.media, 3, 0x1111, 0x21, 20ms);
    caller.key(caller.media, 4, 0x1111, 102);  // the wideband types carry nothing for us
    caller.key(caller.media, 7, 0x1111, 101);
    EXPECT_EQ(waitDigits(1), "7");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(digits(), "7");
}

TEST_F(CallMedia, AReInviteMovesTheRunningStream) {
    connect();
    capture();
    caller.audio(caller.media, 5, 0x1111, 0x21, 20ms);
    ASSERT_TRUE(heard(0x21));

    // To another port, with PCMA first and the events under another payload type.
    UdpPeer moved;
    Offer o = caller.offer(moved.port());
    o.formats = {"8 PCMA/8000", "0 PCMU/8000", "96 telephone-event/8000"};
    auto ok = caller.reinvite(o);
    ASSERT_TRUE(ok);
    EXPECT_NE(ok->body.find("a=rtpmap:96 telephone-event/8000"), std::string::npos) << ok->body;
    // The media thread takes the change at its next turn: its first packet there says so, and
    // whatever reached the old port before it was sent before the change.
    auto p = moved.receive(2000ms);
    ASSERT_TRUE(p) << "nothing sent to the new port";
    EXPECT_EQ(parseRtp(*p).type, 8);
    drain(caller.media);
    EXPECT_EQ(packetsAt(caller.media, 100ms), 0);

    caller.audio(moved, 5, 0x1111, 0x23, 20ms);
    EXPECT_TRUE(heard(0x23));
    call->DetectDigits(tel::LINEDIGITMODE_DTMF);
    caller.key(moved, 9, 0x1111, 96);
    EXPECT_EQ(waitDigits(1), "9");
}

// A line that gives up on a silent caller after 400 ms and on a missing ACK after 400 ms.
class CallMediaShortTimeouts : public CallMedia {
  protected:
    CallMediaShortTimeouts() : CallMedia(shortTimeouts()) {}
    static LineConfig shortTimeouts() {
        auto c = config();
        c.mediaTimeoutMs = 400;
        c.ackTimeoutMs = 400;
        return c;
    }
};

TEST_F(CallMediaShortTimeouts, HoldStopsWhatWeSendAndTheMediaTimeoutUntilResume) {
    struct Case {
        const char* what;
        std::string address;
        std::string direction;
        std::string answered;  // the direction of our answer
    } cases[] = {{"sendonly", "127.0.0.1", "sendonly", "a=recvonly"},
                 {"inactive", "127.0.0.1", "inactive", "a=inactive"},
                 {"c=0.0.0.0", "0.0.0.0", "", ""}};
    connect();
    capture();
    int version = 10;
    uint8_t probe = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Offer hold = caller.offer(caller.media.port(), c.direction);
        hold.address = c.address;
        hold.version = ++version;
        auto ok = caller.reinvite(hold);
        ASSERT_TRUE(ok);
        if (!c.answered.empty()) {
            EXPECT_NE(ok->body.find(c.answered), std::string::npos) << ok->body;
        }
        // The media thread takes the change at its next turn. Audio sent after the answer comes
        // out of the jitter buffer some turns after it arrived, so once the capture has it, the
        // change is in force and whatever the line sent before it is on its way.
        caller.audio(caller.media, 5, 0x1111, ++probe, 20ms);
        ASSERT_TRUE(heard(probe, 2000ms)) << "the line's media thread did not take its turn";
        drain(caller.media);
        // Held for well past the media timeout: nothing sent, and the call goes on.
        EXPECT_EQ(packetsAt(caller.media, 900ms), 0);
        EXPECT_EQ(call->CallState(), tel::CS_CONNECTED);

        Offer resume = caller.offer(caller.media.port());
        resume.address = "127.0.0.1";
        resume.version = ++version;
        ASSERT_TRUE(caller.reinvite(resume));
        caller.audio(caller.media, 5, 0x1111, 0x21, 20ms);
        EXPECT_GT(packetsAt(caller.media, 300ms), 3);
    }
    // Resumed, the caller's silence ends the call again.
    auto bye = caller.waitRequest(3000ms);
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->method, "BYE");
    EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED), 0);
}

TEST_F(CallMediaShortTimeouts, ACallHeldFromItsInviteGetsMediaOnResume) {
    caller.initialOffer().address = "0.0.0.0";
    connect();
    EXPECT_EQ(packetsAt(caller.media, 700ms), 0);
    EXPECT_EQ(call->CallState(), tel::CS_CONNECTED);
    Offer resume = caller.offer(caller.media.port());
    resume.address = "127.0.0.1";
    ASSERT_TRUE(caller.reinvite(resume));
    EXPECT_GT(packetsAt(caller.media, 300ms), 3);
}

TEST_F(CallMediaShortTimeouts, AnAnswerThatIsNeverAcknowledgedEndsTheCallWithoutMedia) {
    connect(false);
    capture();
    EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED, 0, 2000ms), 0);
    EXPECT_EQ(line.line->Calls()->Count(), 0);
    // No RTP went to whoever the INVITE named, and the line heard nobody.
    EXPECT_EQ(packetsAt(caller.media, 100ms), 0);
    EXPECT_FALSE(capturing->heardSource());
}

// A machine with no greeting beeps the moment it answers, before the caller's ACK can have
// arrived: the tone waits for the stream, and the call goes on.
TEST_F(CallMedia, TheBeepAskedForBeforeTheAckIsSentOnceTheStreamStarts) {
    connect(false);
    ASSERT_NO_THROW(call->GenerateDigits("*", tel::LINEDIGITMODE_DTMF));
    EXPECT_EQ(packetsAt(caller.media, 100ms), 0) << "nothing is sent before the ACK";
    caller.ack();
    std::vector<int16_t> heard;
    for (int i = 0; i < 25; ++i)
        if (auto p = caller.media.receive(1000ms))
            for (unsigned char u : parseRtp(*p).payload) heard.push_back(ulawDecode(u));
    EXPECT_GT(tonePower(heard, 941), 50 * tonePower(heard, 697));
    EXPECT_GT(tonePower(heard, 1209), 50 * tonePower(heard, 1477));
    EXPECT_EQ(call->CallState(), tel::CS_CONNECTED);
}

TEST_F(CallMedia, TheLinesCaptureKnowsWhetherTheCallerSentAnything) {
    connect();
    capture();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(capturing->heardSource());
    caller.audio(caller.media, 1, 0x1111);
    for (int i = 0; i < 100 && !capturing->heardSource(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(capturing->heardSource());
    // A new capture starts with nothing heard.
    capture();
    EXPECT_FALSE(capturing->heardSource());
}

}  // namespace
}  // namespace kestrin::siptest
