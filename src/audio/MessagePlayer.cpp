#include "audio/MessagePlayer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/sound/Backend.h"
#include "platform/sound/PcmData.h"
#include "platform/sound/SoundService.h"

namespace kestrin {

using platform::sound::PcmData;

// The play position, moved by the device's thread and read by the GUI thread.
class MessagePlayer::Cursor : public platform::sound::PlaybackSource {
  public:
    explicit Cursor(PcmData data) : data_(std::move(data)) {}

    int sampleRate() const override { return data_.rate(); }
    int channels() const override { return data_.channels(); }
    size_t read(int16_t* out, size_t frames) override {
        const size_t pos = position_.load(std::memory_order_relaxed);
        const size_t n = std::min(frames, data_.frames() - pos);
        const auto ch = static_cast<size_t>(data_.channels());
        if (n > 0) std::memcpy(out, data_.data() + pos * ch, n * ch * sizeof(int16_t));
        position_.store(pos + n, std::memory_order_release);
        return n;
    }

    size_t position() const { return position_.load(std::memory_order_acquire); }
    size_t frames() const { return data_.frames(); }
    qint64 ms(size_t frames) const {
        return static_cast<qint64>(frames) * 1000 / std::max(1, data_.rate());
    }

  private:
    PcmData data_;
    std::atomic<size_t> position_{0};
};

MessagePlayer::MessagePlayer(platform::sound::SoundService& sound) : sound_(sound) {}

MessagePlayer::~MessagePlayer() {
    stop();
}

void MessagePlayer::play(const QString& path) {
    stop();
    auto cursor = std::make_shared<Cursor>(PcmData::fromWavFile(path));
    stream_ = sound_.output(QString())->start(cursor);
    cursor_ = std::move(cursor);
    file_ = path;
}

void MessagePlayer::stop() {
    // The stream first: once it is gone the device no longer reads the cursor.
    stream_.reset();
}

// Both follow what the device has played, where it can tell, not what it has been handed: a
// sound server holds seconds of it ahead.
bool MessagePlayer::playing() const {
    return stream_ && cursor_ && (cursor_->position() < cursor_->frames() || !stream_->playedOut());
}

qint64 MessagePlayer::positionMs() const {
    if (!cursor_) return 0;
    size_t at = cursor_->position();
    if (stream_)
        if (const auto heard = stream_->framesHeard())
            at = std::min(at, static_cast<size_t>(*heard));
    return cursor_->ms(at);
}

qint64 MessagePlayer::lengthMs() const {
    return cursor_ ? cursor_->ms(cursor_->frames()) : 0;
}

}  // namespace kestrin
