// The Record Greeting dialog on the PC's real capture device: the machine records from the
// PortAudio device that "" selects (here the private PulseAudio server's default source, the
// null sink's monitor) while a tone plays into that sink, in real time.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/sound/PortAudioModule.h"
#include "support/GreetRecording.h"
#include "support/MachineFixture.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;

class GreetOnPulseAudio : public GreetOnRealSound {
  protected:
    void SetUp() override {
        GreetOnRealSound::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        backend_ = platform::sound::loadPortAudioBackend();
        sound.addBackend(backend_);
    }

    std::shared_ptr<platform::sound::OutputDevice> pulseOutput() {
        for (const auto& d : backend_->outputs())
            if (d->info().name == QStringLiteral("pulse")) return d;
        return nullptr;
    }

    std::shared_ptr<platform::sound::Backend> backend_;
};

TEST_F(GreetOnPulseAudio, RecordThenStopWritesAValidGreetingFromTheCaptureDevice) {
    useLine();
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
    auto out = pulseOutput();
    ASSERT_TRUE(out);
    // Alone, the null sink renders two seconds at a time; a listener on its monitor keeps it
    // at a sound card's pace.
    MonitorRecorder pace(*pulse_);
    ASSERT_TRUE(pace.started());
    constexpr double kSeconds = 1.2;
    ASSERT_TRUE(recordToneAsGreeting(*out, kSeconds));
    expectGreetingHoldsTone(kSeconds);
}

}  // namespace
}  // namespace kestrin::test
