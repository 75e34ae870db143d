// The Record Greeting dialog on the PC's real capture device: the machine records from the
// PortAudio device that "" selects (here the private PulseAudio server's default source, the
// null sink's monitor) while a tone plays into that sink, in real time.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>

#include "platform/sound/PortAudioModule.h"
#include "support/GreetRecording.h"
#include "support/MachineFixture.h"
#include "support/PulseServer.h"
#include "support/Signal.h"
#include "support/WaveFiles.h"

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
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();

    SF_INFO info{};
    const auto read = readWaveFile(greetFile(), info);
    ASSERT_TRUE(read) << "Greet.wav is not a readable WAV file: " << sf_strerror(nullptr);
    const std::vector<int16_t>& samples = *read;
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(info.samplerate, 8000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_GE(samples.size(), 16000u) << "less than two seconds recorded";

    // The tone that played is in it, whole and at its pitch.
    const Span span = loudSpan(samples, 3000);
    EXPECT_NEAR(double(span.length()) / 8000, kSeconds, 0.03);
    EXPECT_NEAR(frequency(samples.data() + span.begin, span.length(), 8000), 1000, 2);
}

}  // namespace
}  // namespace kestrin::test
