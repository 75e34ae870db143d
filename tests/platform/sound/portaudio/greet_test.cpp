// The Record Greeting dialog on the PC's real capture device: the machine records from the
// PortAudio device that "" selects (here the private PulseAudio server's default source, the
// null sink's monitor) while a tone plays into that sink, in real time.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QApplication>
#include <chrono>

#include "dialogs/dlgGreet.h"
#include "platform/sound/PortAudioModule.h"
#include "support/MachineFixture.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;

class GreetOnPulseAudio : public MachineFixture {
  protected:
    void SetUp() override {
        if (auto why = PulseServer::missing()) GTEST_SKIP() << why->toStdString();
        server_ = std::make_unique<PulseServer>();
        ASSERT_TRUE(server_->running())
            << "The PulseAudio server for the sound tests did not start: "
            << server_->error().toStdString();
        variable_ = std::make_unique<PulseServerVariable>(server_->address());
        // Only the PC's devices: "" must reach PortAudio, not the virtual ones.
        sound.removeBackend(audio);
        backend_ = platform::sound::loadPortAudioBackend();
        sound.addBackend(backend_);
    }
    void TearDown() override { dlgGreet::setExecHook(nullptr); }

    std::shared_ptr<platform::sound::OutputDevice> pulseOutput() {
        for (const auto& d : backend_->outputs())
            if (d->info().name == QStringLiteral("pulse")) return d;
        return nullptr;
    }

    std::unique_ptr<PulseServer> server_;
    std::unique_ptr<PulseServerVariable> variable_;
    std::shared_ptr<platform::sound::Backend> backend_;
};

TEST_F(GreetOnPulseAudio, RecordThenStopWritesAValidGreetingFromTheCaptureDevice) {
    useLine();
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
    auto out = pulseOutput();
    ASSERT_TRUE(out);
    // Alone, the null sink renders two seconds at a time; a listener on its monitor keeps it
    // at a sound card's pace.
    MonitorRecorder pace(*server_);
    ASSERT_TRUE(pace.started());
    constexpr double kSeconds = 1.2;
    bool shown = false;
    dlgGreet::setExecHook([&](dlgGreet& d) {
        shown = true;
        d.cmdRecord->click();
        ASSERT_TRUE(d.blnRecord) << "recording did not start: "
                                 << boxes.join(QStringLiteral("; ")).toStdString();
        auto source = std::make_shared<VectorSource>(tone(1000, 8000, 1, kSeconds, 10000), 8000, 1);
        auto playing = out->start(source);
        // The capture's one-second notifications arrive as queued events; recording goes on
        // for a second past the tone's end.
        std::optional<std::chrono::steady_clock::time_point> ended;
        EXPECT_TRUE(waitFor(
            [&] {
                if (!ended && source->ended()) ended = std::chrono::steady_clock::now();
                return ended && std::chrono::steady_clock::now() - *ended > 1s;
            },
            10s, [] { QApplication::processEvents(); }));
        d.cmdStop->click();
        EXPECT_FALSE(d.blnRecord);
    });
    machine().cmdGreeting->click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();

    SF_INFO info{};
    SNDFILE* f = sf_open(greetFile().toLocal8Bit().constData(), SFM_READ, &info);
    ASSERT_TRUE(f) << "Greet.wav is not a readable WAV file: " << sf_strerror(nullptr);
    std::vector<int16_t> samples(static_cast<size_t>(info.frames));
    samples.resize(static_cast<size_t>(sf_readf_short(f, samples.data(), info.frames)));
    sf_close(f);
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
