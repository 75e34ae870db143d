// The Messages window's player on a device that takes a whole sound at once, as a sound server
// does, and plays it later: what the player says follows what the device has played.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <vector>

#include "audio/MessagePlayer.h"
#include "platform/sound/Backend.h"
#include "platform/sound/SoundService.h"
#include "support/WaveFiles.h"

namespace kestrin::test {
namespace {

using namespace platform::sound;

// How far the device has got, set by the test.
struct Played {
    std::atomic<uint64_t> frames{0};
    std::atomic<bool> end{false};
};

class AheadStream : public Stream {
  public:
    AheadStream(const Played& played, bool tells) : played_(played), tells_(tells) {}
    bool playedOut() const override { return !tells_ || played_.end.load(); }
    std::optional<uint64_t> framesHeard() const override {
        if (!tells_) return std::nullopt;
        return played_.frames.load();
    }

  private:
    const Played& played_;
    bool tells_;
};

// Reads the whole source the moment it starts.
class AheadDevice : public OutputDevice, public Backend {
  public:
    AheadDevice(const Played& played, bool tells) : played_(played), tells_(tells) {}
    DeviceInfo info() const override {
        return {QStringLiteral("ahead"), stableGuid(QStringLiteral("ahead"))};
    }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override {
        std::vector<int16_t> buffer(4096 * static_cast<size_t>(source->channels()));
        while (source->read(buffer.data(), 4096) == 4096) {
        }
        return std::make_unique<AheadStream>(played_, tells_);
    }
    std::vector<std::shared_ptr<OutputDevice>> outputs() override { return {}; }
    std::vector<std::shared_ptr<InputDevice>> inputs() override { return {}; }
    std::shared_ptr<OutputDevice> defaultOutput() override { return self_.lock(); }

    std::weak_ptr<AheadDevice> self_;

  private:
    const Played& played_;
    bool tells_;
};

TEST(MessagePlayer, PositionAndEndFollowWhatTheDeviceHasPlayed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.wav"));
    ASSERT_TRUE(writeToneFile(path, {"Pcm16Mono8k", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                              1000, 2.0, 10000));
    struct Case {
        const char* name;
        bool tells;  // whether the device says how far it has played
        qint64 atStart;
        bool playingAtStart;
    } cases[] = {
        {"a device that tells", true, 0, true},
        // One that cannot tell has played the sound once it has taken it.
        {"a device that does not", false, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played played;
        auto device = std::make_shared<AheadDevice>(played, c.tells);
        device->self_ = device;
        SoundService sound;
        sound.addBackend(device);
        MessagePlayer player(sound);
        player.play(path);
        EXPECT_EQ(player.positionMs(), c.atStart);
        EXPECT_EQ(player.playing(), c.playingAtStart);
        if (!c.tells) continue;

        played.frames = 4000;
        EXPECT_EQ(player.positionMs(), 500);
        EXPECT_TRUE(player.playing()) << "handed over whole is not played";
        played.frames = 16000;
        EXPECT_TRUE(player.playing()) << "over only once the device says so";
        played.end = true;
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(player.positionMs(), 2000);
    }
}

}  // namespace
}  // namespace kestrin::test
