/*
 * Checks what a caller hears before the beep: a recorded greeting, else a spoken default, else
 * nothing. A test picks a voice, opens the line, switches the machine on and lets a call ring in.
 * It then steps the fixture's clock and compares the samples the line's output device played with
 * the expected greeting. An unknown voice name stands for a machine without speech, where beep and
 * recording must still come.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "speech/Prompts.h"
#include "speech/Speech.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;
using Samples = std::vector<int16_t>;

// Outlives the machine, which the fixture holds.
struct SpeechHolder {
    std::unique_ptr<speech::Speech> made;
};

double rms(const Samples& s) {
    double sum = 0;
    for (int16_t v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Bases are destroyed in reverse order, so SpeechHolder must stay first: its Speech then goes
// after the fixture and the machine that uses it.
class SpokenGreeting : public SpeechHolder, public MachineFixture {
  protected:
    void useSpeech(const QByteArray& voiceName = {}) {
        made = std::make_unique<speech::Speech>(speech::Speech::Options{8000, voiceName});
        voice = made.get();
    }
    Samples defaultGreeting() {
        const auto s = voice->wait(speech::prompts::defaultGreeting(), 20s);
        EXPECT_EQ(s.state, speech::Speech::State::Ready);
        return s.pcm ? Samples(s.pcm->data(), s.pcm->data() + s.pcm->frames()) : Samples();
    }
    const Samples& heard() const { return line->waveOutDevice()->played(); }
};

// The caller hears the spoken default only while no greeting is recorded, and the beep comes
// once it has ended, as after a recorded one.
TEST_F(SpokenGreeting, TheDefaultWithoutGreetWavAndTheRecordedOneWhenThereIsOne) {
    useSpeech();
    useLine();
    switchOn();
    ASSERT_TRUE(voice->idle(20s)) << "made at switch-on";
    const Samples spoken = defaultGreeting();
    const double seconds = double(spoken.size()) / 8000;
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 6.0);
    EXPECT_GT(rms(spoken), 500.0);
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "default");
        const Samples greeting = recorded ? tone(1.0) : spoken;
        if (recorded) writeWav(greetFile(), greeting);
        line->waveOutDevice()->clearPlayed();
        auto call = ringingCall(5);
        advance(50);
        // At 8000 samples a second, 8 samples last one millisecond: 8000 samples give 1000. With
        // the 50 already advanced, the first check falls at 950 ms, just before the end, and the
        // second at 1150.
        const int length = static_cast<int>(greeting.size() / 8);
        advance(length - 100);
        EXPECT_EQ(call->generatedDigits(), QString()) << "no beep while it plays";
        advance(200);
        EXPECT_EQ(call->generatedDigits(), QStringLiteral("*"));
        EXPECT_TRUE(machine().stream.dsCapture) << "recording after the beep";
        EXPECT_TRUE(heard() == greeting)
            << "heard " << heard().size() << ", greeting " << greeting.size();
        call->hangUp();
        settle();
    }
}

TEST_F(SpokenGreeting, WithoutSpeechTheCallerGetsTheBeepAtOnce) {
    useSpeech("no-such-voice");
    useLine();
    switchOn();
    auto call = ringingCall(5);
    advance(50);
    EXPECT_EQ(call->generatedDigits(), QStringLiteral("*"));
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(machine().stream.dsCapture);
    EXPECT_FALSE(voice->available());
    call->hangUp();
    settle();
}

}  // namespace
}  // namespace kestrin::test
