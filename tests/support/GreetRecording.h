#pragma once

// Recording the greeting on the PC's real sound, as the owner does it in the Record Greeting
// dialog, while the capture device hears a tone: one that plays into the sink whose monitor it
// records, or the test card's microphone.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/dlgGreet.h"
#include "platform/sound/Backend.h"
#include "support/MachineFixture.h"
#include "support/PrivatePulse.h"
#include "support/Signal.h"
#include "support/WaveFiles.h"

namespace kestrin::test {

// The machine with the PC's sound in place of the virtual devices (the derived fixture adds the
// backend under test).
class GreetOnPcSound : public MachineFixture {
  protected:
    void SetUp() override {
        sound.removeBackend(audio);  // "" must reach the PC's sound, not the virtual devices
    }
    void TearDown() override { dlgGreet::setExecHook(nullptr); }

    // Opens the dialog, clicks Record, processes events until `stopNow` holds (for at most 15 s)
    // and clicks Stop. False where the dialog did not open.
    bool recordGreetingUntil(const std::function<bool()>& stopNow) {
        using namespace std::chrono_literals;
        bool shown = false;
        dlgGreet::setExecHook([&](dlgGreet& d) {
            shown = true;
            d.cmdRecord->click();
            ASSERT_TRUE(d.blnRecord)
                << "recording did not start: " << boxes.join(QStringLiteral("; ")).toStdString();
            EXPECT_TRUE(waitFor(stopNow, 15s, [] { QApplication::processEvents(); }));
            d.cmdStop->click();
            EXPECT_FALSE(d.blnRecord);
        });
        machine().cmdGreeting->click();
        dlgGreet::setExecHook(nullptr);
        return shown;
    }

    // Greet.wav as the dialog left it: no box shown, an 8 kHz mono WAV file of at least two
    // seconds holding the 1 kHz tone of `seconds` whole (none of it lost) and at the pitch it was
    // heard.
    void expectGreetingHoldsTone(double seconds) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();
        SF_INFO info{};
        const auto samples = readWaveFile(greetFile(), info);
        ASSERT_TRUE(samples) << "Greet.wav is not a readable WAV file: " << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
        EXPECT_EQ(info.samplerate, 8000);
        EXPECT_EQ(info.channels, 1);
        EXPECT_GE(samples->size(), 16000u) << "less than two seconds recorded";
        const Span span = loudSpan(*samples, 3000);
        EXPECT_NEAR(double(span.length()) / 8000, seconds, 0.03) << "the capture lost samples";
        EXPECT_NEAR(pitch(samples->data() + span.begin, span.length(), 8000), 1000,
                    1000 * kPitchTolerance);
    }
};

// The same beside a private sound server.
class GreetOnRealSound : public GreetOnPcSound {
  protected:
    void SetUp() override {
        pulse_.start(server());
        if (IsSkipped() || HasFatalFailure()) return;
        GreetOnPcSound::SetUp();
    }

    // The kind of private server to run; PulseAudio unless a derived fixture says otherwise.
    virtual ServerKind server() const { return ServerKind::PulseAudio; }

    // Clicks Record, plays a 1 kHz tone of `seconds` on `out` and clicks Stop a second and a
    // half after the tone has been heard to its end (the device may have taken all of it long
    // before): the capture's one-second notifications arrive as queued events, so the recording
    // must go on past the tone to hold all of it. False where the dialog did not open.
    bool recordToneAsGreeting(platform::sound::OutputDevice& out, double seconds) {
        using namespace std::chrono_literals;
        using Clock = std::chrono::steady_clock;
        auto source = std::make_shared<VectorSource>(tone(1000, 8000, 1, seconds, 10000), 8000, 1);
        std::unique_ptr<platform::sound::Stream> playing;
        std::optional<Clock::time_point> ended;
        return recordGreetingUntil([&] {
            if (!playing) playing = out.start(source);
            if (!ended && source->ended() && playing->playedOut()) ended = Clock::now();
            return ended && Clock::now() - *ended > 1500ms;
        });
    }

    PrivatePulse pulse_;
};

}  // namespace kestrin::test
