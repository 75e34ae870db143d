// The sound-server backend against a private sound server with one null sink: PulseAudio, and
// PipeWire's pulse server, with the same cases. What it plays is checked on the sink's monitor
// with parec, independently of the code under test. Real sound in real time: each sound is short,
// every wait is on a condition with a timeout, and the tolerances are what a listener would
// notice, not what an idle machine achieves.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/Error.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/LiveSound.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/pulse/PulseBackend.h"
#include "support/PrivatePulse.h"
#include "support/PulseServer.h"
#include "support/Signal.h"
#include "support/WaveFiles.h"

using namespace kestrin::test;
using namespace platform::sound;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kHz = 1000;
constexpr double kAmplitude = 10000;
constexpr int kLoud = 3000;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void processEvents() {
    QCoreApplication::processEvents();
}

ServerKind serverOf(ServerKind kind) {
    return kind;
}
template <class Case>
ServerKind serverOf(const std::tuple<ServerKind, Case>& param) {
    return std::get<0>(param);
}

const auto kServers = testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire);

// A backend connected to a fresh server of the kind the test's parameter names.
template <class Param>
class PulseBackendOn : public testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        server_.start(serverOf(this->GetParam()));
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        QString why;
        backend_ = makePulseBackend(5s, &why);
        ASSERT_TRUE(backend_) << why.toStdString();
    }
    void TearDown() override {
        if (!server_.running()) return;
        EXPECT_TRUE(waitFor([this] { return server_->sinkInputs() == 0; }, 5s, processEvents))
            << "a stream stayed open";
    }

    std::shared_ptr<OutputDevice> nullSink() {
        const QString guid = stableGuid(QStringLiteral("pulse/out/") + PulseServer::kSink);
        for (const auto& d : backend_->outputs())
            if (d->info().guid == guid) return d;
        return nullptr;
    }

    PrivatePulse server_;
    std::shared_ptr<Backend> backend_;
};

class PulseBackendTest : public PulseBackendOn<ServerKind> {};

INSTANTIATE_TEST_SUITE_P(Servers, PulseBackendTest, kServers,
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_P(PulseBackendTest, ListsTheServersSinksAndSourcesUnderIdentifiersThatLast) {
    auto out = nullSink();
    ASSERT_TRUE(out) << "the null sink is not listed";
    EXPECT_FALSE(out->info().name.isEmpty());
    const QString monitor = stableGuid(QStringLiteral("pulse/in/") + server_->monitor());
    bool listed = false;
    for (const auto& d : backend_->inputs()) listed |= d->info().guid == monitor;
    EXPECT_TRUE(listed) << "the sink's monitor is not among the sources";

    auto again = makePulseBackend(5s);
    ASSERT_TRUE(again);
    std::vector<QString> first, second;
    for (const auto& d : backend_->outputs()) first.push_back(d->info().guid);
    for (const auto& d : again->outputs()) second.push_back(d->info().guid);
    EXPECT_EQ(first, second);
}

TEST(PulseBackendWithoutServer, SaysWhyAndReturnsNothing) {
    QTemporaryDir dir;
    PulseServerVariable nowhere(QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));
    QString why;
    const auto start = Clock::now();
    EXPECT_FALSE(makePulseBackend(2s, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_LT(seconds(Clock::now() - start), 2.5);
}

class PulseBackendWav : public PulseBackendOn<std::tuple<ServerKind, WavCase>> {};

// The machine's way: by the device's identifier, from the file, its end found by polling the
// status. The status may end only once the sink has played the last sample, and every sample is
// heard, in the file's own time and pitch.
TEST_P(PulseBackendWav, FilePlaysWholeAndItsStatusEndsWithItsLastSample) {
    const WavCase c = std::get<1>(GetParam());
    constexpr double kLength = 0.8;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.wav"));
    ASSERT_TRUE(writeToneFile(path, c, kHz, kLength, kAmplitude)) << sf_strerror(nullptr);
    auto out = nullSink();
    ASSERT_TRUE(out);
    SoundService service;
    service.addBackend(backend_);
    DirectX8 dx(service);
    DSBUFFERDESC desc;
    desc.lFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    auto buffer = dx.DirectSoundCreate(out->info().guid)->CreateSoundBufferFromFile(path, desc);

    MonitorRecorder recorder(*server_);
    ASSERT_TRUE(recorder.started());
    const size_t before = recorder.samples().size();
    const auto start = Clock::now();
    buffer->Play(DSBPLAY_DEFAULT);
    EXPECT_EQ(buffer->GetStatus() & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
    ASSERT_TRUE(waitFor([&] { return (buffer->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 10s));
    // The server tells what the sink has played from its clock's estimate, which on a busy
    // machine may run a fraction of a millisecond ahead; a status that ends with the last write
    // rather than the last sample heard ends a whole buffer (hundreds of ms) early.
    constexpr double kEstimateSlack = 0.005;
    EXPECT_GE(seconds(Clock::now() - start), kLength - kEstimateSlack)
        << "the status ended before the sound did";
    const auto atEnd = recorder.samples();

    const auto heard = recorder.untilSoundEnds(kLoud, 200ms, 10s);
    const Span span = loudSpan(heard, kLoud);
    EXPECT_NEAR(double(span.length()) / MonitorRecorder::kRate, kLength, 0.02)
        << "not played whole";
    // The monitor lags the sink by its own small latency, and a listener does not notice a
    // tenth of a second.
    EXPECT_LE(span.end, atEnd.size() + MonitorRecorder::kRate / 10)
        << "the status ended while the sound was still playing";
    EXPECT_LT(double(span.begin - std::min(span.begin, before)) / MonitorRecorder::kRate, 0.5)
        << "the sound started late";
    EXPECT_NEAR(pitch(heard.data() + span.begin, span.length(), MonitorRecorder::kRate), kHz,
                kHz * kPitchTolerance);
    EXPECT_NEAR(rms(heard.data() + span.begin + span.length() / 10, span.length() * 8 / 10),
                kAmplitude / std::sqrt(2.0), kAmplitude * 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PulseBackendWav,
    testing::Combine(
        kServers,
        testing::Values(WavCase{"MuLaw8k", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_ULAW},
                        WavCase{"Pcm16Stereo44k", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                        WavCase{"Pcm16Mono22k", 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16})),
    [](const auto& info) {
        return std::string(nameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// With the sink at its default latency (nothing asks for less) the server mixes seconds ahead.
// Messages played one after the other must still follow each other at once: each status ends as
// its last sample is heard, not once the sink's whole buffer has played, and the next starts
// there; the player's position follows what is heard as well.
TEST_P(PulseBackendTest, AtTheSinksDefaultLatencyEachStatusEndsAsItsLastSampleIsHeard) {
    constexpr double kLength = 0.8;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.wav"));
    ASSERT_TRUE(writeToneFile(path, {"Pcm16Mono8k", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, kHz,
                              kLength, kAmplitude));
    auto out = nullSink();
    ASSERT_TRUE(out);
    MonitorRecorder pace(*server_, 0);
    ASSERT_TRUE(pace.started());
    SoundService service;
    service.addBackend(backend_);
    DirectX8 dx(service);
    for (int i = 0; i < 2; ++i) {
        DSBUFFERDESC desc;
        auto buffer = dx.DirectSoundCreate(out->info().guid)->CreateSoundBufferFromFile(path, desc);
        const auto start = Clock::now();
        buffer->Play(DSBPLAY_DEFAULT);
        ASSERT_TRUE(waitFor([&] { return (buffer->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 10s));
        const double took = seconds(Clock::now() - start);
        // The server's clock is an estimate between its timing updates: some milliseconds
        // either way are the estimate's, not an early end.
        EXPECT_GE(took, kLength - 0.05)
            << "sound " << i << ": the status ended before the sound did";
        EXPECT_LT(took, kLength + 0.3) << "sound " << i << ": the status ended late";
    }

    auto source = std::make_shared<VectorSource>(tone(kHz, 8000, 1, kLength, kAmplitude), 8000, 1);
    auto stream = out->start(source);
    const auto start = Clock::now();
    ASSERT_TRUE(waitFor([&] { return source->ended(); }, 5s));
    const auto heard = stream->framesHeard();
    ASSERT_TRUE(heard) << "the stream does not say how far it has played";
    EXPECT_LE(double(*heard) / 8000, seconds(Clock::now() - start) + 0.1)
        << "the position runs ahead of what is heard";
    EXPECT_FALSE(stream->playedOut()) << "handed over is not heard";
    ASSERT_TRUE(waitFor([&] { return stream->playedOut(); }, 5s));
    EXPECT_EQ(stream->framesHeard(), std::optional<uint64_t>(uint64_t(kLength * 8000)));
}

// The server asks for more sound each time a piece of it has played. Left to itself it asks
// every 20 ms, 50 wake-ups a second of this process and of the server for a sound that is in
// memory: after the first fill, a sound comes in quarter-second pieces. With the sink at a sound
// card's pace (a 10 ms monitor), which is when small pieces would be asked.
TEST_P(PulseBackendTest, ASoundIsTakenInQuarterSecondPiecesNotFiftyASecond) {
    auto out = nullSink();
    ASSERT_TRUE(out);
    MonitorRecorder pace(*server_);
    ASSERT_TRUE(pace.started());
    const struct { int rate, channels; } formats[] = {{8000, 1}, {48000, 2}};
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << f.rate << " Hz, " << f.channels << " channel(s)");
        auto source = std::make_shared<VectorSource>(tone(kHz, f.rate, f.channels, 3.0, kAmplitude),
                                                     f.rate, f.channels);
        auto stream = out->start(source);
        ASSERT_TRUE(waitFor([&] { return source->ended(); }, 10s));
        // The first fill takes a read per 64 KiB piece of server memory (at most 8 here), the
        // rest a few more, where 20 ms pieces took 50 for the last second.
        EXPECT_LE(source->reads(), 15);
        ASSERT_TRUE(waitFor([&] { return stream->playedOut(); }, 5s));
    }
}

// Sound passed straight through that notes the frame of the stream where its first loud sample
// was read: what the owner hears of a caller, and where in the stream it went.
class MarkedLive : public LiveSound {
  public:
    size_t read(int16_t* out, size_t frames) override {
        const size_t got = LiveSound::read(out, frames);
        for (size_t i = 0; i < got && loudAt_.load() < 0; ++i)
            if (std::abs(out[i]) > kLoud) loudAt_.store(static_cast<int64_t>(read_ + i));
        read_ += got;
        return got;
    }
    // The stream frame of the first loud sample, or -1 before one has been read.
    int64_t loudAt() const { return loudAt_.load(); }

  private:
    uint64_t read_ = 0;  // touched only by the playing device's thread
    std::atomic<int64_t> loudAt_{-1};
};

// Listening in: what comes in is heard within a moment, not once all the server would hold
// ahead of a sound in memory has played. With the sink at its default latency (nothing else asks
// for less), where the server holds seconds of a stream that lets it; alone, and beside a sound
// in memory that holds the sink's whole buffer.
TEST_P(PulseBackendTest, ALiveSoundIsHeardAMomentAfterItComesIn) {
    auto out = nullSink();
    ASSERT_TRUE(out);
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside a sound in memory" : "alone");
        std::unique_ptr<Stream> held;
        if (beside) {
            auto message = std::make_shared<VectorSource>(tone(500, 8000, 1, 10, 1000), 8000, 1);
            held = out->start(message);
            ASSERT_TRUE(waitFor([&] { return held->framesHeard().value_or(0) > 0; }, 5s));
        }
        auto live = std::make_shared<MarkedLive>();
        auto stream = out->start(live);
        const auto heard = [&] { return stream->framesHeard().value_or(0); };
        // Silence first, as while the caller has not spoken yet.
        ASSERT_TRUE(waitFor([&] { return heard() >= 8000 / 2; }, 5s));
        const std::vector<int16_t> speech = tone(kHz, 8000, 1, 0.3, kAmplitude);
        const auto spoken = Clock::now();
        live->write(speech.data(), speech.size());
        ASSERT_TRUE(waitFor([&] { return live->loudAt() >= 0; }, 5s));
        ASSERT_TRUE(waitFor([&] { return heard() > uint64_t(live->loudAt()); }, 5s));
        EXPECT_LT(seconds(Clock::now() - spoken), 0.4) << "heard late";
        EXPECT_FALSE(stream->broken());
    }
}

TEST_P(PulseBackendTest, DroppingAPlayingSoundStopsItAndDroppingAnEndedOneLetsItPlayOut) {
    auto out = nullSink();
    ASSERT_TRUE(out);
    auto source = std::make_shared<VectorSource>(tone(kHz, 8000, 1, 10, kAmplitude), 8000, 1);
    auto playing = out->start(source);
    ASSERT_TRUE(waitFor([&] { return source->reads() > 0; }, 5s));
    playing.reset();
    EXPECT_FALSE(source->ended());
    EXPECT_TRUE(waitFor([&] { return server_->sinkInputs() == 0; }, 2s));

    // The server may hold a whole sound: dropped a second before its end, it stops all the same.
    {
        MonitorRecorder recorder(*server_);
        ASSERT_TRUE(recorder.started());
        auto held = std::make_shared<VectorSource>(tone(kHz, 8000, 1, 1.5, kAmplitude), 8000, 1);
        playing = out->start(held);
        ASSERT_TRUE(waitFor([&] { return held->ended(); }, 5s));
        playing.reset();
        EXPECT_TRUE(waitFor([&] { return server_->sinkInputs() == 0; }, 2s));
        // What the sink had mixed of it reaches the monitor within its latency (10 ms).
        const size_t gone = recorder.samples().size();
        ASSERT_TRUE(waitFor(
            [&] { return recorder.samples().size() >= gone + MonitorRecorder::kRate * 3 / 10; },
            5s));
        const Span span = loudSpan(recorder.samples(), kLoud);
        EXPECT_LT(double(span.length()) / MonitorRecorder::kRate, 1.0)
            << "played on after it was dropped";
    }

    // The Stream goes the moment its source has been read to the end: the sound still plays whole.
    MonitorRecorder recorder(*server_);
    ASSERT_TRUE(recorder.started());
    auto ended = std::make_shared<VectorSource>(tone(kHz, 8000, 1, 0.5, kAmplitude), 8000, 1);
    auto stream = out->start(ended);
    ASSERT_TRUE(waitFor([&] { return ended->ended(); }, 5s));
    stream.reset();
    const Span span = loudSpan(recorder.untilSoundEnds(kLoud, 200ms, 10s), kLoud);
    EXPECT_NEAR(double(span.length()) / MonitorRecorder::kRate, 0.5, 0.02);
}

TEST_P(PulseBackendTest, CaptureDeliversEightKilohertzMonoWithNothingLost) {
    auto out = nullSink();
    ASSERT_TRUE(out);
    // Alone, the null sink renders seconds at a time, and a sound that starts then is mixed in
    // behind what its monitor already delivered; a listener at a sound card's pace prevents that.
    MonitorRecorder pace(*server_);
    ASSERT_TRUE(pace.started());
    auto in = backend_->defaultInput();  // the server's default: the sink's monitor
    ASSERT_TRUE(in);
    expectCaptureHearsTone(*out, *in);
}

TEST_P(PulseBackendTest, ServerThatGoesAwayEndsTheSoundAndFailsTheNextWithADescription) {
    auto out = nullSink();
    ASSERT_TRUE(out);
    SoundService service;
    service.addBackend(backend_);
    DirectX8 dx(service);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        const auto samples = tone(kHz, 8000, 1, 20, kAmplitude);
        sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(f);
    }
    DSBUFFERDESC desc;
    auto buffer = dx.DirectSoundCreate(out->info().guid)->CreateSoundBufferFromFile(path, desc);
    buffer->Play(DSBPLAY_DEFAULT);
    server_->stop();
    EXPECT_TRUE(waitFor([&] { return (buffer->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 5s))
        << "the status still says playing with no server";
    try {
        out->start(std::make_shared<VectorSource>(tone(kHz, 8000, 1, 0.2, kAmplitude), 8000, 1));
        ADD_FAILURE() << "played without a server";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("cannot play")))
            << e.description().toStdString();
    }
    try {
        backend_->defaultInput()->start(std::make_shared<CollectingSink>());
        ADD_FAILURE() << "recorded without a server";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("cannot record")))
            << e.description().toStdString();
    }
}

}  // namespace
