// The pieces of a line's audio that need no network: the jitter buffer, the DTMF tone and the
// digit detector.
#include <gtest/gtest.h>

#include "RtpKit.h"

#include "platform/sound/line/JitterBuffer.h"
#include "platform/telephony/sip/DigitDetector.h"
#include "platform/telephony/sip/DtmfTone.h"

namespace platform {
namespace {

using sound::JitterBuffer;
using telephony::sip::DigitDetector;
using telephony::sip::dtmfTone;
using namespace std::chrono_literals;

// A frame whose samples all carry its number, so the output order is visible.
std::array<int16_t, JitterBuffer::kFrame> frame(int16_t mark) {
    std::array<int16_t, JitterBuffer::kFrame> f;
    f.fill(mark);
    return f;
}

// What get() yields, as the marks of the frames (0 = silence), for `ticks` ticks.
std::vector<int> play(JitterBuffer& jb, int ticks) {
    std::vector<int> out;
    std::array<int16_t, JitterBuffer::kFrame> f;
    for (int i = 0; i < ticks; ++i) {
        jb.get(f.data());
        out.push_back(f[0]);
    }
    return out;
}

TEST(JitterBuffer, ReordersAndFillsGapsWithSilence) {
    JitterBuffer jb(3);
    // Arrival order, with the sequence numbers wrapping around; frame 1 never comes.
    const std::pair<uint16_t, int16_t> arrivals[] = {{65534, 1}, {0, 3}, {65535, 2}, {2, 5}};
    for (auto [seq, mark] : arrivals) jb.put(seq, frame(mark).data());
    EXPECT_EQ(play(jb, 5), (std::vector<int>{1, 2, 3, 0, 5}));
}

TEST(JitterBuffer, WaitsForPrefillAndAgainAfterRunningDry) {
    JitterBuffer jb(2);
    jb.put(10, frame(1).data());
    EXPECT_EQ(play(jb, 1), std::vector<int>{0});  // one frame is not enough yet
    jb.put(11, frame(2).data());
    EXPECT_EQ(play(jb, 3), (std::vector<int>{1, 2, 0}));
    // The caller paused sending; the numbers go on from where they stopped.
    jb.put(12, frame(3).data());
    EXPECT_EQ(play(jb, 1), std::vector<int>{0});
    jb.put(13, frame(4).data());
    EXPECT_EQ(play(jb, 2), (std::vector<int>{3, 4}));
}

TEST(JitterBuffer, DropsLateDuplicateAndStaleFramesAndFollowsARestart) {
    JitterBuffer jb(1, 3);
    jb.put(100, frame(1).data());
    jb.put(100, frame(9).data());  // duplicate
    EXPECT_EQ(play(jb, 1), std::vector<int>{1});
    jb.put(99, frame(9).data());  // too late
    EXPECT_EQ(jb.depth(), 0u);
    // A faster sender piles up frames: beyond the depth limit the oldest go.
    for (uint16_t s = 101; s <= 106; ++s) jb.put(s, frame(static_cast<int16_t>(s - 100)).data());
    EXPECT_EQ(play(jb, 3), (std::vector<int>{4, 5, 6}));
    // A new numbering far away starts the buffer afresh.
    jb.put(5000, frame(7).data());
    EXPECT_EQ(play(jb, 1), std::vector<int>{7});
}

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

}  // namespace
}  // namespace platform
