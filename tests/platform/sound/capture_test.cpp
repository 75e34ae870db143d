/*
 * Checks capture and playback through the DirectX-style objects, using a virtual backend and a
 * virtual clock instead of real devices and waiting. The fixture joins backend, service and
 * DirectX8 object. Each test then creates a buffer, starts it and advances the clock by a chosen
 * number of milliseconds. Results are read from the buffer, from the backend's devices or from the
 * receiver's list of event calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <vector>

#include "platform/Error.h"
#include "platform/VirtualClock.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/virtual/VirtualBackend.h"

namespace platform::sound {
namespace {

// The clock pointer must be set before an event fires, because the callback reads the time through
// it.
struct Receiver : DirectXEvent8 {
    std::vector<std::pair<int32_t, long long>> calls;  // event id, virtual time in ms
    VirtualClock* clock = nullptr;
    void DXCallback(int32_t id) override { calls.emplace_back(id, clock->now().count()); }
};

class Capture : public ::testing::Test {
  protected:
    Capture() {
        service.addBackend(backend);
        receiver.clock = &clock;
    }
    std::shared_ptr<DirectSoundCaptureBuffer8> makeBuffer(int bits) {
        DSCBUFFERDESC desc;
        desc.fxFormat = {WAVE_FORMAT_PCM,
                         1,
                         8000,
                         8000u * (bits / 8),
                         static_cast<uint16_t>(bits / 8),
                         static_cast<uint16_t>(bits),
                         0};
        // Two seconds of sound: 32000 bytes at 16 bits, 16000 at 8 bits.
        desc.lBufferBytes = static_cast<int32_t>(2 * desc.fxFormat.nAvgBytesPerSec);
        return dx.DirectSoundCaptureCreate(QString())->CreateCaptureBuffer(desc);
    }
    // Members are destroyed in reverse order, so the clock outlasts the rest, and the service
    // outlasts the DirectX8 object built on it.
    VirtualClock clock;
    std::shared_ptr<VirtualBackend> backend = std::make_shared<VirtualBackend>();
    SoundService service;
    DirectX8 dx{service};
    Receiver receiver;
};

TEST_F(Capture, OffsetZeroSignalsAtStartThenEachHalfSignalsOncePerSecond) {
    auto buffer = makeBuffer(16);
    const int32_t e0 = dx.CreateEvent(&receiver), e1 = dx.CreateEvent(&receiver);
    // Offsets are in bytes: 16000 is the middle of the 32000-byte buffer, reached after one
    // second.
    DSBPOSITIONNOTIFY n[2] = {{0, e0}, {16000, e1}};
    buffer->SetNotificationPositions(2, n);
    buffer->Start(DSCBSTART_LOOPING);
    clock.advance(std::chrono::milliseconds(3000));
    // At 2000 ms the looping buffer wraps to offset 0, so e0 fires again.
    const std::vector<std::pair<int32_t, long long>> expected = {
        {e0, 0}, {e1, 1000}, {e0, 2000}, {e1, 3000}};
    EXPECT_EQ(receiver.calls, expected);
}

TEST_F(Capture, SamplesArriveInTheBuffersWidth) {
    backend->defaultIn()->setSamples({0x1234, -1, 0x7FFF, -0x8000});
    for (int bits : {16, 8}) {
        backend->defaultIn()->setSamples({0x1234, -1, 0x7FFF, -0x8000});
        auto buffer = makeBuffer(bits);
        buffer->Start(DSCBSTART_LOOPING);
        // 5 ms is 40 samples at 8000 Hz, more than the four compared.
        clock.advance(std::chrono::milliseconds(5));
        buffer->Stop();
        // Four samples of bits / 8 bytes each: 8 bytes or 4.
        std::vector<uint8_t> got(static_cast<size_t>(bits / 2));
        buffer->ReadBuffer(0, static_cast<int32_t>(got.size()), got.data(), 0);
        const std::vector<uint8_t> want16 = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80};
        // Eight-bit samples are unsigned, the high byte plus 128: 0x1234 gives 0x12 + 0x80 = 0x92,
        // and -0x8000 gives 0.
        const std::vector<uint8_t> want8 = {0x92, 0x7F, 0xFF, 0x00};
        EXPECT_EQ(got, bits == 16 ? want16 : want8) << bits;
    }
}

TEST_F(Capture, RefusedFormatsAndDestroyedEventsFailOrStaySilent) {
    backend->defaultIn()->setRefuse16Bit(true);
    EXPECT_THROW(makeBuffer(16), platform::Error);
    auto buffer = makeBuffer(8);
    const int32_t e = dx.CreateEvent(&receiver);
    DSBPOSITIONNOTIFY n[1] = {{0, e}};
    buffer->SetNotificationPositions(1, n);
    // The buffer's notification list still names the event when it starts.
    dx.DestroyEvent(e);
    buffer->Start(DSCBSTART_LOOPING);
    clock.advance(std::chrono::milliseconds(2500));
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_THROW(dx.DestroyEvent(e), platform::Error);
}

TEST_F(Capture, PlaybackReportsPlayingUntilTheLastSampleAndStopsAtOnce) {
    auto out = backend->defaultOut();
    std::vector<int16_t> samples(800, 100);
    // A 0.1 s file played through the default device.
    const QString path = QDir::temp().filePath(QStringLiteral("kestrin-capture-test.wav"));
    {
        // The block ends the file's life, which flushes and closes it before the buffer is created
        // from it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray h;
        auto p32 = [&](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
        auto p16 = [&](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
        h.append("RIFF");
        // The 36 bytes are "WAVE" (4), the format chunk (24) and the data chunk's header (8).
        p32(36 + 1600);
        h.append("WAVEfmt ");
        p32(16);
        p16(1);
        p16(1);
        p32(8000);
        p32(16000);
        p16(2);
        p16(16);
        h.append("data");
        p32(1600);
        f.write(h);
        f.write(reinterpret_cast<const char*>(samples.data()), 1600);
    }
    DSBUFFERDESC desc;
    auto buffer = dx.DirectSoundCreate(QString())->CreateSoundBufferFromFile(path, desc);
    EXPECT_EQ(buffer->GetStatus(), 0);
    buffer->Play(DSBPLAY_DEFAULT);
    // 95 ms is 760 of the 800 samples; the next 10 ms pass the end at 100 ms.
    clock.advance(std::chrono::milliseconds(95));
    EXPECT_EQ(buffer->GetStatus(), DSBSTATUS_PLAYING);
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(buffer->GetStatus(), 0);
    EXPECT_EQ(out->played().size(), 800u);
    buffer->Play(DSBPLAY_DEFAULT);
    // The clock doesn't move after this Play, so only Stop can end the playing status.
    buffer->Stop();
    EXPECT_EQ(buffer->GetStatus(), 0);
    QFile::remove(path);
}

}  // namespace
}  // namespace platform::sound
