// The Record Greeting dialog on a PC without a sound server: the machine records through the
// ALSA backend from the device that "" selects, here the test card, whose microphone hears a
// tone in real time, as a real microphone would, with no sound server or ALSA plug-in between.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/sound/AlsaModule.h"
#include "support/AlsaTestCard.h"
#include "support/GreetRecording.h"
#include "support/MachineFixture.h"
#include "support/Signal.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;

class GreetOnTheTestCard : public GreetOnPcSound {
  protected:
    void SetUp() override {
        GreetOnPcSound::SetUp();
        backend_ = platform::sound::loadAlsaBackend();
        sound.addBackend(backend_);
    }

    // Half a second of silence, then the tone; ALSA reads this when the backend lists its devices.
    AlsaTestCard card_{{.hz = 1000, .level = 10000, .from = 0.5, .seconds = 1.2}};
    std::shared_ptr<platform::sound::Backend> backend_;
};

// Stop is clicked a second and a half after the microphone stopped hearing the tone: the
// capture's one-second notifications arrive as queued events, so the recording must go on past
// the tone to hold all of it.
TEST_F(GreetOnTheTestCard, RecordThenStopWritesAValidGreetingOfTheToneTheMicrophoneHeard) {
    useLine();
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
    ASSERT_TRUE(recordGreetingUntil([this] {
        const auto captured = card_.captured();
        return captured &&
               std::chrono::steady_clock::now() > captured->toneEnd(card_.tone()) + 1500ms;
    }));
    expectGreetingHoldsTone(card_.tone().seconds);
}

}  // namespace
}  // namespace kestrin::test
