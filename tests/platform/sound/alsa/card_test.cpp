// The ALSA backend on a sound card without any sound server: ALSA with nothing but the test
// card, which plays in real time into a file and says when it played each frame, and whose
// microphone hears a tone in real time. What the backend played is read from that file,
// independently of the code under test. The sounds are
// short, and every wait is on a condition with a timeout.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>

#include "platform/sound/AlsaModule.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "support/AlsaTestCard.h"
#include "support/Signal.h"
#include "support/WaveFiles.h"

using namespace kestrin::test;
using namespace platform::sound;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kHz = 1000;
constexpr double kAmplitude = 10000;
constexpr int kLoud = 3000;  // a threshold well above silence and well below the tone

void processEvents() {
    QCoreApplication::processEvents();
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

template <class Device>
std::string namesOf(const std::vector<std::shared_ptr<Device>>& devices) {
    QStringList names;
    for (const auto& d : devices) names << d->info().name;
    return names.join(QStringLiteral(", ")).toStdString();
}

class AlsaCard : public testing::Test {
  protected:
    void SetUp() override {
        backend_ = loadAlsaBackend();
        for (const auto& d : backend_->outputs())
            if (d->info().name == QStringLiteral("card")) out_ = d;
        for (const auto& d : backend_->inputs())
            if (d->info().name == QStringLiteral("card")) in_ = d;
        ASSERT_TRUE(out_ && in_) << "the backend does not list the test card for both ways";
    }
    // A sound that ended plays its last buffers out on its own and is closed from the event
    // loop, as the program's loop does it.
    bool waitUntilClosed() {
        return waitFor([this] { return QFile::exists(card_.closedPath()); }, 5s, processEvents);
    }
    // The played sound: where it is in the file, and the file.
    AlsaTestCard::Heard heard() {
        auto h = card_.heard();
        return h ? *h : AlsaTestCard::Heard{};
    }

    AlsaTestCard card_;
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<OutputDevice> out_;
    std::shared_ptr<InputDevice> in_;
};

// The machine's recording format, converted up to the card's rate, plays whole.
TEST_F(AlsaCard, ToneIsHeardWholeWithItsPitchAndLevel) {
    auto source = std::make_shared<VectorSource>(tone(kHz, 8000, 1, 0.6, kAmplitude), 8000, 1);
    auto stream = out_->start(source);
    ASSERT_TRUE(waitFor([&] { return source->ended() && stream->playedOut(); }, 10s));
    stream.reset();
    ASSERT_TRUE(waitUntilClosed()) << "the ended stream was not closed";

    const auto h = heard();
    const Span span = loudSpan(h.mono, kLoud);
    ASSERT_GT(span.length(), 0u) << "nothing was heard";
    EXPECT_NEAR(double(span.length()) / h.rate, 0.6, 0.02) << "not played to its end";
    EXPECT_NEAR(frequency(h.mono.data() + span.begin, span.length(), h.rate), kHz, 2);
    EXPECT_NEAR(rms(h.mono.data() + span.begin + span.length() / 10, span.length() * 8 / 10),
                kAmplitude / std::sqrt(2.0), kAmplitude * 0.1);
}

// The capture delivers what the microphone heard, converted to the machine's 8 kHz mono, as fast
// as it is heard and no faster, with none of it lost: the tone whole, where it was heard, at its
// pitch.
TEST_F(AlsaCard, CaptureDeliversEightKilohertzMonoOfWhatTheMicrophoneHeard) {
    EXPECT_TRUE(in_->supportsBits(8) && in_->supportsBits(16));
    const AlsaTestCard::Tone& t = card_.tone();
    auto sink = std::make_shared<CollectingSink>();
    auto capture = in_->start(sink);
    ASSERT_TRUE(waitFor([&] { return sink->size() > 800; }, 5s)) << "capture delivers nothing";
    const size_t from = sink->size();
    const auto t0 = Clock::now();
    const auto captured = card_.captured();
    ASSERT_TRUE(captured) << "the card's capture did not start";
    // A fifth of a second past the tone's end, and at least a second of counting.
    ASSERT_TRUE(waitFor(
        [&] {
            return Clock::now() > captured->toneEnd(t) &&
                   sink->size() > size_t((t.from + t.seconds + 0.2) * 8000) &&
                   Clock::now() - t0 > 1s;
        },
        10s))
        << "the capture stopped delivering";
    const double rate = double(sink->size() - from) / seconds(Clock::now() - t0);
    capture.reset();
    EXPECT_NEAR(rate, 8000, 800);

    const auto samples = sink->samples();
    const Span span = loudSpan(samples, kLoud);
    ASSERT_GT(span.length(), 0u) << "the tone was not recorded";
    EXPECT_NEAR(double(span.length()) / 8000, t.seconds, 0.02) << "the capture lost samples";
    EXPECT_NEAR(double(span.begin) / 8000, t.from, 0.05) << "the recording does not start when "
                                                            "the capture does";
    EXPECT_NEAR(pitch(samples.data() + span.begin, span.length(), 8000), t.hz,
                t.hz * kPitchTolerance);
    EXPECT_NEAR(rms(samples.data() + span.begin + span.length() / 10, span.length() * 8 / 10),
                t.level / std::sqrt(2.0), t.level * 0.1);
}

// The card is open only while something plays: a sound's end closes it although the Stream
// object is still held, and destroying a playing stream stops it at once.
TEST_F(AlsaCard, DeviceIsOpenOnlyWhileSomethingPlays) {
    auto ending =
        out_->start(std::make_shared<VectorSource>(tone(kHz, 8000, 1, 0.5, kAmplitude), 8000, 1));
    EXPECT_FALSE(QFile::exists(card_.closedPath()));
    EXPECT_TRUE(waitUntilClosed()) << "the finished stream stays open";
    ASSERT_TRUE(QFile::remove(card_.closedPath()));

    auto source = std::make_shared<VectorSource>(tone(kHz, 8000, 1, 10, kAmplitude), 8000, 1);
    auto playing = out_->start(source);
    ASSERT_TRUE(waitFor([&] { return loudSpan(heard().mono, kLoud).length() > 0; }, 5s))
        << "nothing was heard";
    const auto before = Clock::now();
    playing.reset();
    EXPECT_LT(seconds(Clock::now() - before), 0.5);
    EXPECT_FALSE(source->ended());
    EXPECT_TRUE(QFile::exists(card_.closedPath())) << "the destroyed stream stays open";
    const auto h = heard();
    EXPECT_LT(h.playedBy(loudSpan(h.mono, kLoud).end), before + 100ms)
        << "the card played on after the stream was destroyed";
}

// Listing opens no device and loads no plug-in; playing opens the chosen device alone. Beside the
// card, the configuration names a second card, a PCM of the PulseAudio plug-in, a filter over the
// card and a discarding PCM: the filter and the discarding one are not devices to choose.
TEST(AlsaCardAmongOthers, OnlyTheChosenDeviceIsOpenedAndOnlyItsPlugInLoaded) {
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.raw"));
    AlsaTestCard card({}, QStringLiteral("pcm.other { type kestrin_test_card file \"%1\" }\n"
                                         "pcm.server { type pulse }\n"
                                         "pcm.slow { type rate slave { pcm card rate 8000 } }\n"
                                         "pcm.nothing { type null }\n")
                              .arg(other));
    auto backend = loadAlsaBackend();
    const std::string listed = "default, card, other, server";
    EXPECT_EQ(namesOf(backend->outputs()), listed);
    EXPECT_EQ(namesOf(backend->inputs()), listed);
    // (ALSA keeps a plug-in it has loaded once, so the card's own may be there from before.)
    EXPECT_FALSE(mapped("libasound_module_pcm_pulse")) << "listing loaded a plug-in";

    std::shared_ptr<OutputDevice> out;
    for (const auto& d : backend->outputs())
        if (d->info().name == QStringLiteral("card")) out = d;
    ASSERT_TRUE(out);
    auto source = std::make_shared<VectorSource>(tone(kHz, 8000, 1, 0.3, kAmplitude), 8000, 1);
    auto stream = out->start(source);
    EXPECT_TRUE(mapped("libasound_module_pcm_kestrin_test_card"));
    EXPECT_FALSE(mapped("libasound_module_pcm_pulse")) << "the unused plug-in was loaded";
    ASSERT_TRUE(waitFor([&] { return source->ended() && stream->playedOut(); }, 10s));
    EXPECT_GT(loudSpan(card.heard().value_or(AlsaTestCard::Heard{}).mono, kLoud).length(), 0u);
    EXPECT_FALSE(QFile::exists(other)) << "the other card was opened";
}

class AlsaCardWav : public AlsaCard, public testing::WithParamInterface<WavCase> {};

// The buffer's status says "playing" until the card has played the file's last sample, and not
// much longer.
TEST_P(AlsaCardWav, StatusEndsWhenTheLastSampleHasBeenPlayed) {
    const WavCase c = GetParam();
    constexpr double kLength = 0.8;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.wav"));
    ASSERT_TRUE(writeToneFile(path, c, kHz, kLength, kAmplitude)) << sf_strerror(nullptr);

    // The way the machine plays a message: by the device's identifier, from the file.
    SoundService service;
    service.addBackend(backend_);
    DirectX8 dx(service);
    auto ds = dx.DirectSoundCreate(out_->info().guid);
    DSBUFFERDESC desc;
    desc.lFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    auto buffer = ds->CreateSoundBufferFromFile(path, desc);

    const auto start = Clock::now();
    buffer->Play(DSBPLAY_DEFAULT);
    EXPECT_EQ(buffer->GetStatus() & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
    ASSERT_TRUE(waitFor([&] { return (buffer->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 10s));
    const auto statusEnded = Clock::now();
    buffer.reset();
    ASSERT_TRUE(waitUntilClosed()) << "the ended stream was not closed";

    const auto h = heard();
    const Span span = loudSpan(h.mono, kLoud);
    ASSERT_GT(span.length(), 0u) << "nothing was heard";
    EXPECT_NEAR(double(span.length()) / h.rate, kLength, 0.02) << "not played to its end";
    EXPECT_NEAR(frequency(h.mono.data() + span.begin, span.length(), h.rate), kHz, 2);
    const auto lastPlayed = h.playedBy(span.end);
    EXPECT_GE(seconds(statusEnded - lastPlayed), -0.002)
        << "the status ended " << seconds(lastPlayed - statusEnded)
        << " s before the last sample was played";
    // Polling and the card's 5 ms wake-ups make it a little later; a loaded machine more.
    EXPECT_LE(seconds(statusEnded - lastPlayed), 0.15) << "the status outlasts the sound";
    EXPECT_GE(seconds(statusEnded - start), kLength);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AlsaCardWav,
    testing::Values(WavCase{"Pcm16Stereo44k", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                    WavCase{"MuLaw8k", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_ULAW}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
