// Finding a telephone line's sound device leaves the PC's sound asleep: asking the PC's backend
// for its devices may mean waiting for a sound server or loading ALSA, and a call must not
// wait for that.
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"

namespace platform::sound {
namespace {

class NamedOutput : public OutputDevice {
  public:
    explicit NamedOutput(QString name) : name_(std::move(name)) {}
    DeviceInfo info() const override { return {name_, stableGuid(name_)}; }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource>) override {
        return std::make_unique<Stream>();
    }

  private:
    QString name_;
};

class NamedInput : public InputDevice {
  public:
    explicit NamedInput(QString name) : name_(std::move(name)) {}
    DeviceInfo info() const override { return {name_, stableGuid(name_)}; }
    bool supportsBits(int) const override { return true; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink>) override {
        return std::make_unique<Stream>();
    }

  private:
    QString name_;
};

// One output and one input named after `prefix`; counts how often its devices were listed.
class CountingBackend : public Backend {
  public:
    explicit CountingBackend(const QString& prefix)
        : out_(std::make_shared<NamedOutput>(prefix + QStringLiteral("Out 0"))),
          in_(std::make_shared<NamedInput>(prefix + QStringLiteral("In 0"))) {}
    std::vector<std::shared_ptr<OutputDevice>> outputs() override {
        ++listed;
        return {out_};
    }
    std::vector<std::shared_ptr<InputDevice>> inputs() override {
        ++listed;
        return {in_};
    }
    int listed = 0;

  private:
    std::shared_ptr<OutputDevice> out_;
    std::shared_ptr<InputDevice> in_;
};

TEST(DeviceLookup, ALineDeviceIsFoundWithoutListingTheBackendsAfterIt) {
    for (const bool playback : {true, false}) {
        SCOPED_TRACE(playback ? "playback" : "capture");
        SoundService service;
        auto line = std::make_shared<CountingBackend>(QStringLiteral("Wave"));
        auto pc = std::make_shared<CountingBackend>(QStringLiteral("PC "));
        service.addBackend(line);
        service.addBackend(pc);
        DirectX8 dx(service);
        const QString wanted = playback ? QStringLiteral("WaveOut 0") : QStringLiteral("WaveIn 0");

        // The machine's search: the first entry of that name.
        const auto devices = playback ? dx.GetDSEnum() : dx.GetDSCaptureEnum();
        QString guid;
        for (int32_t i = 1; guid.isEmpty() && devices->Has(i); ++i)
            if (devices->GetName(i) == wanted) guid = devices->GetGuid(i);
        EXPECT_EQ(guid, stableGuid(wanted));
        if (playback)
            EXPECT_EQ(service.output(guid)->info().name, wanted);
        else
            EXPECT_EQ(service.input(guid)->info().name, wanted);
        EXPECT_EQ(pc->listed, 0);

        // A count, a later entry and an unknown identifier read every backend.
        EXPECT_EQ(devices->GetCount(), 2);
        EXPECT_EQ(pc->listed, 1);
        EXPECT_FALSE(devices->Has(3));
        EXPECT_THROW(devices->GetName(3), Error);
        if (playback)
            EXPECT_THROW(service.output(stableGuid(QStringLiteral("gone"))), Error);
        else
            EXPECT_THROW(service.input(stableGuid(QStringLiteral("gone"))), Error);
        EXPECT_EQ(pc->listed, 2);
    }
}

}  // namespace
}  // namespace platform::sound
