// A sound buffer's end as the machine polls it: whatever stops the device's reading early (its
// converter failing) ends the sound, so no caller waits for a greeting that never finishes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "support/MachineFixture.h"

namespace platform::sound {
namespace {

// Reads one frame and gives up on the rest, as a converter that fails does.
class GivingUpOutput : public OutputDevice {
  public:
    DeviceInfo info() const override { return {QStringLiteral("Giving up"), stableGuid("up")}; }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override {
        std::vector<int16_t> frame(160);
        source->read(frame.data(), frame.size());
        source->abandon();
        return std::make_unique<Stream>();
    }
};

class GivingUpBackend : public Backend {
  public:
    std::vector<std::shared_ptr<OutputDevice>> outputs() override { return {device}; }
    std::vector<std::shared_ptr<InputDevice>> inputs() override { return {}; }
    std::shared_ptr<OutputDevice> defaultOutput() override { return device; }
    std::shared_ptr<OutputDevice> device = std::make_shared<GivingUpOutput>();
};

TEST(SoundBuffer, ASoundWhoseReaderGivesUpHasEnded) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    kestrin::test::writeWav(path, kestrin::test::tone(10.0));
    SoundService service;
    service.addBackend(std::make_shared<GivingUpBackend>());
    DirectX8 dx(service);
    DSBUFFERDESC desc;
    auto buffer = dx.DirectSoundCreate(QString())->CreateSoundBufferFromFile(path, desc);
    buffer->Play(DSBPLAY_DEFAULT);
    EXPECT_EQ(buffer->GetStatus(), 0) << "nine seconds and more never to be read";
}

}  // namespace
}  // namespace platform::sound
