// The pieces of a line's audio and keys that need no network: the DTMF tone, the digit
// detector, the keys of INFO bodies and the merging of keys that come both ways.
#include <gtest/gtest.h>

#include "support/RtpKit.h"

#include "platform/telephony/sip/DigitDetector.h"
#include "platform/telephony/sip/DtmfTone.h"
#include "platform/telephony/sip/InfoDtmf.h"
#include "platform/telephony/sip/KeyPresses.h"

namespace platform {
namespace {

using telephony::sip::DigitDetector;
using telephony::sip::dtmfKey;
using telephony::sip::dtmfRelayKey;
using telephony::sip::dtmfTone;
using telephony::sip::KeyPresses;
using namespace std::chrono_literals;

TEST(DtmfTone, HasTheKeysTwoFrequenciesForItsLength) {
    const auto tone = dtmfTone('*', 200);
    ASSERT_EQ(tone.size(), 1600u);
    // The row and column of '*' (941 and 1209 Hz) against a row and column it is not.
    auto power = [&](double hz) { return kestrin::siptest::tonePower(tone, hz); };
    EXPECT_GT(power(941), 100 * power(697));
    EXPECT_GT(power(1209), 100 * power(1477));
    EXPECT_TRUE(dtmfTone('x').empty());
}

struct DigitsFixture : ::testing::Test {
    std::string digits;
    DigitDetector detector{[this](char d) { digits += d; }};
    DigitDetector::Clock::time_point now{};

    // One telephone-event packet: code, end flag, the press's timestamp.
    void event(uint8_t code, bool end, uint32_t ts) {
        const uint8_t payload[4] = {code, static_cast<uint8_t>(end ? 0x8A : 0x0A), 0, 160};
        detector.telephoneEvent(payload, sizeof payload, ts, now);
        now += 20ms;
    }
    // A press of `code` as a phone sends it: start, updates, three ends, all one timestamp.
    void press(uint8_t code, uint32_t ts) {
        for (int i = 0; i < 5; ++i) event(code, false, ts);
        for (int i = 0; i < 3; ++i) event(code, true, ts);
    }
    void audio(const std::vector<int16_t>& samples) {
        for (size_t i = 0; i < samples.size(); i += 160) {
            detector.audio(samples.data() + i, std::min<size_t>(160, samples.size() - i), now);
            now += 20ms;
        }
    }
    static std::vector<int16_t> silence(int ms) { return std::vector<int16_t>(8 * ms, 0); }
};

TEST_F(DigitsFixture, EveryTelephoneEventPressOnceEvenTheSameKeyTwice) {
    press(1, 1000);
    press(1, 2600);  // the same key again: a new timestamp
    press(10, 4200);
    press(11, 5800);
    EXPECT_EQ(digits, "11*#");
}

TEST_F(DigitsFixture, EveryInBandPressOnce) {
    std::vector<int16_t> keyed;
    for (char k : std::string("5*5")) {
        auto t = dtmfTone(k, 120);
        keyed.insert(keyed.end(), t.begin(), t.end());
        auto gap = silence(80);
        keyed.insert(keyed.end(), gap.begin(), gap.end());
    }
    audio(keyed);
    EXPECT_EQ(digits, "5*5");
}

TEST_F(DigitsFixture, APressSentBothWaysCountsOnce) {
    // The phone sends the event and the tone; the tone reaches the detector a little later.
    press(7, 800);
    audio(dtmfTone('7', 160));
    audio(silence(600));
    // Well after the events a tone alone is a press of its own.
    audio(dtmfTone('7', 160));
    EXPECT_EQ(digits, "77");
}

TEST(InfoDtmf, TheKeyOfEitherBodyOrNoneWhenTheBodyIsNotWellFormed) {
    struct Case {
        const char* body;
        std::optional<char> relay;  // as application/dtmf-relay
        std::optional<char> plain;  // as application/dtmf
    } cases[] = {
        {"Signal=5\r\nDuration=160\r\n", '5', std::nullopt},
        {"signal = #\nduration= 100", '#', std::nullopt},
        {"Duration=250\r\nSignal=*\r\n", '*', std::nullopt},
        {"Signal=b\r\n", 'B', std::nullopt},
        {"Signal=11\r\nDuration=160\r\n", '#', std::nullopt},
        {"Signal=0\r\nX-Extra=whatever\r\n", '0', std::nullopt},
        {"7", std::nullopt, '7'},
        {" d\r\n", std::nullopt, 'D'},
        {"12", std::nullopt, 'A'},
        {"Signal=16\r\n", std::nullopt, std::nullopt},
        {"Signal=E\r\nDuration=160\r\n", std::nullopt, std::nullopt},
        {"Signal=\r\n", std::nullopt, std::nullopt},
        {"Duration=160\r\n", std::nullopt, std::nullopt},
        {"Signal=5\r\nSignal=6\r\n", std::nullopt, std::nullopt},
        {"Signal=5\r\nDuration=long\r\n", std::nullopt, std::nullopt},
        {"Signal 5\r\n", std::nullopt, std::nullopt},
        {"55", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"!", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(dtmfRelayKey(c.body), c.relay);
        EXPECT_EQ(dtmfKey(c.body), c.plain);
    }
    EXPECT_EQ(dtmfKey(std::string_view("5\0", 2)), std::nullopt);
}

TEST(KeyPresses, APressReportedBothWaysCountsOnceInEitherOrder) {
    using Channel = KeyPresses::Channel;
    KeyPresses keys;
    KeyPresses::Clock::time_point t{};
    std::string counted;
    auto report = [&](Channel from, char key, std::chrono::milliseconds after) {
        t += after;
        if (keys.report(from, key, t)) counted += key;
    };
    report(Channel::Info, '5', 0ms);
    report(Channel::Media, '5', 30ms);  // the same press
    report(Channel::Media, '5', 300ms);
    report(Channel::Info, '5', 40ms);  // the same press
    EXPECT_EQ(counted, "55");
    // One channel alone: every report is a press, even the same key.
    report(Channel::Media, '3', 200ms);
    report(Channel::Media, '3', 200ms);
    report(Channel::Info, '4', 200ms);
    report(Channel::Info, '4', 200ms);
    EXPECT_EQ(counted, "553344");
    // Another key is another press; so is the same key well after the other channel's report.
    report(Channel::Info, '8', 200ms);
    report(Channel::Media, '9', 10ms);
    report(Channel::Media, '8', KeyPresses::kSamePress);
    EXPECT_EQ(counted, "553344898");
}

}  // namespace
}  // namespace platform
