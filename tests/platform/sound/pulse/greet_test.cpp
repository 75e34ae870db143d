// The Record Greeting dialog on the PC's sound as the program chooses it: with a sound server
// running (here a private PulseAudio whose default source is its null sink's monitor), the
// machine records through the server, and PortAudio, ALSA and ALSA's plug-ins stay out of the
// process.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QApplication>
#include <QFile>
#include <chrono>

#include "dialogs/dlgGreet.h"
#include "platform/sound/pulse/PcSound.h"
#include "support/AlsaPlugins.h"
#include "support/MachineFixture.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;

// Libraries of the PortAudio path that are mapped into this process.
QStringList fallbackLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const char* lib :
             {"libasound_module_", "libportaudio", "kestrin_portaudio", "libasound.so"})
            if (line.contains(lib) && !found.contains(QString::fromLatin1(lib)))
                found << QString::fromLatin1(lib);
    return found;
}

class GreetOnTheSoundServer : public MachineFixture {
  protected:
    void SetUp() override {
        if (auto why = PulseServer::missing()) GTEST_SKIP() << why->toStdString();
        server_ = std::make_unique<PulseServer>();
        ASSERT_TRUE(server_->running())
            << "The PulseAudio server for the sound tests did not start: "
            << server_->error().toStdString();
        variable_ = std::make_unique<PulseServerVariable>(server_->address());
        sound.removeBackend(audio);  // "" must reach the PC's sound, not the virtual devices
        sound.addBackend(platform::sound::makePcSoundBackend());
    }
    void TearDown() override { dlgGreet::setExecHook(nullptr); }

    std::unique_ptr<PulseServer> server_;
    std::unique_ptr<PulseServerVariable> variable_;
};

TEST_F(GreetOnTheSoundServer, RecordThenStopWritesTheWholeGreetingWithoutLoadingPortAudio) {
    const QStringList before = fallbackLibraries();
    useLine();
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
    MonitorRecorder pace(*server_);  // keeps the null sink at a sound card's pace
    ASSERT_TRUE(pace.started());
    auto out = sound.output(QString());
    constexpr double kSeconds = 1.2;
    bool shown = false;
    dlgGreet::setExecHook([&](dlgGreet& d) {
        shown = true;
        d.cmdRecord->click();
        ASSERT_TRUE(d.blnRecord) << "recording did not start: "
                                 << boxes.join(QStringLiteral("; ")).toStdString();
        auto source = std::make_shared<VectorSource>(tone(1000, 8000, 1, kSeconds, 10000), 8000, 1);
        auto playing = out->start(source);
        std::optional<std::chrono::steady_clock::time_point> ended;
        EXPECT_TRUE(waitFor(
            [&] {
                if (!ended && source->ended()) ended = std::chrono::steady_clock::now();
                return ended && std::chrono::steady_clock::now() - *ended > 1500ms;
            },
            15s, [] { QApplication::processEvents(); }));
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
    EXPECT_EQ(info.samplerate, 8000);
    EXPECT_EQ(info.channels, 1);
    const Span span = loudSpan(samples, 3000);
    EXPECT_NEAR(double(span.length()) / 8000, kSeconds, 0.03) << "the capture lost samples";
    EXPECT_NEAR(frequency(samples.data() + span.begin, span.length(), 8000), 1000, 2);

    EXPECT_EQ(fallbackLibraries(), before) << "the PortAudio path was loaded beside the server";
}

// Where no server answers, the same choice falls back to PortAudio, loaded only now.
TEST(PcSoundWithoutServer, FallsBackToPortAudio) {
    QTemporaryDir dir;
    PulseServerVariable nowhere(QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));
    keepAlsaPluginsLoaded();  // so that the leak check sees only this program's leaks
    auto backend = platform::sound::makePcSoundBackend();
    backend->outputs();
    EXPECT_TRUE(fallbackLibraries().contains(QStringLiteral("kestrin_portaudio")));
    EXPECT_TRUE(backend->defaultOutput());
}

}  // namespace
}  // namespace kestrin::test
