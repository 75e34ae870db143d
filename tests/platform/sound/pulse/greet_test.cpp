// The Record Greeting dialog on the PC's sound as the program chooses it: with a sound server
// running (here a private PulseAudio or PipeWire whose default source is its null sink's monitor),
// the machine records through the server, and ALSA and its plug-ins stay out of the process.

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <string>

#include "platform/sound/pulse/PcSound.h"
#include "support/GreetRecording.h"
#include "support/MachineFixture.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;

// Libraries of the ALSA path that are mapped into this process.
QStringList fallbackLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const char* lib : {"libasound_module_", "kestrin_alsa", "libasound.so"})
            if (line.contains(lib) && !found.contains(QString::fromLatin1(lib)))
                found << QString::fromLatin1(lib);
    return found;
}

class GreetOnTheSoundServer : public GreetOnRealSound,
                              public testing::WithParamInterface<ServerKind> {
  protected:
    ServerKind server() const override { return GetParam(); }
    void SetUp() override {
        GreetOnRealSound::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sound.addBackend(platform::sound::makePcSoundBackend());
    }
};

INSTANTIATE_TEST_SUITE_P(Servers, GreetOnTheSoundServer,
                         testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_P(GreetOnTheSoundServer, RecordThenStopWritesTheWholeGreetingWithoutLoadingAlsa) {
    const QStringList before = fallbackLibraries();
    useLine();
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
    MonitorRecorder pace(*pulse_);  // keeps the null sink at a sound card's pace
    ASSERT_TRUE(pace.started());
    auto out = sound.output(QString());
    ASSERT_TRUE(out);
    constexpr double kSeconds = 1.2;
    ASSERT_TRUE(recordToneAsGreeting(*out, kSeconds));
    expectGreetingHoldsTone(kSeconds);

    EXPECT_EQ(fallbackLibraries(), before) << "the ALSA path was loaded beside the server";
}

// Where no server answers, the same choice falls back to ALSA, loaded only now.
TEST(PcSoundWithoutServer, FallsBackToAlsa) {
    QTemporaryDir dir;
    PulseServerVariable nowhere(QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));

    auto backend = platform::sound::makePcSoundBackend();
    backend->outputs();
    EXPECT_TRUE(fallbackLibraries().contains(QStringLiteral("kestrin_alsa")));
    EXPECT_TRUE(backend->defaultOutput());
}

}  // namespace
}  // namespace kestrin::test
