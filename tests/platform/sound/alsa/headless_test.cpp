// A machine without any sound card, as a server or a CI runner is: the backend lists no card and
// no default, playing and recording fail with a description the machine can show, nothing hangs,
// no plug-in is loaded, and ALSA's complaints about the missing card stay off the terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "platform/Error.h"
#include "platform/sound/AlsaModule.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

using namespace kestrin::test;
using namespace platform::sound;

namespace {

// Sends this process's standard error into a file while it lives.
class CapturedStderr {
  public:
    explicit CapturedStderr(const QString& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        FILE* f = std::fopen(path.toLocal8Bit().constData(), "w");
        dup2(fileno(f), STDERR_FILENO);
        std::fclose(f);
    }
    ~CapturedStderr() { restore(); }
    QString text() {
        restore();
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QString path_;
    int saved_ = -1;
};

TEST(AlsaWithoutCards, ListsNoCardAndFailsWithADescriptionQuietly) {
    if (!QDir(QStringLiteral("/dev/snd")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        GTEST_SKIP() << "this machine has sound cards";
    QTemporaryDir dir;
    // No sound server either: the PulseAudio plug-in finds nobody at this address.
    PulseServerVariable nowhere(QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));

    const QString wav = dir.filePath(QStringLiteral("Greet.wav"));
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 44-byte header of an empty 8000 Hz mono 16-bit PCM file.
        const unsigned char header[44] = {'R', 'I', 'F',  'F',  36,  0,   0,    0,    'W', 'A', 'V',
                                          'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                          1,   0,   0x40, 0x1f, 0,   0,   0x80, 0x3e, 0,   0,   2,
                                          0,   16,  0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
    }

    const auto start = std::chrono::steady_clock::now();
    CapturedStderr err(dir.filePath(QStringLiteral("stderr.txt")));
    auto backend = loadAlsaBackend();
    // What the configuration names beside the cards (the PulseAudio or JACK plug-in's PCM) may be
    // listed; no card, and not ALSA's default, which needs one here.
    for (const auto& d : backend->outputs()) {
        EXPECT_NE(d->info().name, QStringLiteral("default"));
        EXPECT_FALSE(d->info().name.contains(QStringLiteral("(hw:")))
            << d->info().name.toStdString();
    }
    for (const auto& d : backend->inputs()) EXPECT_NE(d->info().name, QStringLiteral("default"));

    // The machine's way: "" selects the device; the failure comes from starting it.
    SoundService service;
    service.addBackend(backend);
    DirectX8 dx(service);
    QString playError, recordError;
    try {
        DSBUFFERDESC desc;
        auto buffer = dx.DirectSoundCreate(QString())->CreateSoundBufferFromFile(wav, desc);
        buffer->Play(DSBPLAY_DEFAULT);
    } catch (const platform::Error& e) {
        playError = e.description();
    }
    try {
        DSCBUFFERDESC desc;
        desc.lBufferBytes = 32000;
        desc.fxFormat.wFormatTag = WAVE_FORMAT_PCM;
        desc.fxFormat.nChannels = 1;
        desc.fxFormat.nSamplesPerSec = 8000;
        desc.fxFormat.wBitsPerSample = 16;
        desc.fxFormat.nBlockAlign = 2;
        desc.fxFormat.nAvgBytesPerSec = 16000;
        dx.DirectSoundCaptureCreate(QString())->CreateCaptureBuffer(desc)->Start(DSCBSTART_LOOPING);
    } catch (const platform::Error& e) {
        recordError = e.description();
    }
    const QString chatter = err.text();
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libasound_module_pcm_")) << "a plug-in was loaded";

    EXPECT_EQ(playError, QStringLiteral("No sound playback device was found."));
    EXPECT_EQ(recordError, QStringLiteral("No sound capture device was found."));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(chatter.contains(QStringLiteral("ALSA"))) << chatter.toStdString();
    EXPECT_FALSE(chatter.contains(QStringLiteral("jack"), Qt::CaseInsensitive))
        << chatter.toStdString();
}

}  // namespace
