/*
 * Plays decoded PCM data on an output device behind a DirectSound-style buffer. The factory calls
 * fill in the caller's format description and return a buffer that shares the device and the
 * samples. Each Play wraps those samples in a new Cursor, which the device pulls from through
 * read, while GetStatus combines the cursor's end flag with the stream's own state.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/Error.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/PcmData.h"

namespace platform::sound {

// The play position inside the decoded file, read by the device's thread. `ended` turns true
// once the device has been handed the last frame, or once the device's converter gave up.
class DirectSoundSecondaryBuffer8::Cursor : public PlaybackSource {
  public:
    explicit Cursor(std::shared_ptr<const PcmData> data) : data_(std::move(data)) {}

    int sampleRate() const override { return data_->rate(); }
    int channels() const override { return data_->channels(); }

    size_t read(int16_t* out, size_t frames) override {
        // Relaxed order is enough because only read touches position_.
        const size_t pos = position_.load(std::memory_order_relaxed);
        // Clamping to what is left keeps position_ within frames(), so the subtraction cannot
        // wrap. With 1000 frames and requests of 480, the reads return 480, 480, 40 and then 0.
        const size_t n = std::min(frames, data_->frames() - pos);
        const size_t ch = static_cast<size_t>(data_->channels());
        if (n > 0) std::memcpy(out, data_->data() + pos * ch, n * ch * sizeof(int16_t));
        position_.store(pos + n, std::memory_order_relaxed);
        // Set by the read that delivers the last frame, even if it fills the request, and by the
        // first read of empty data.
        if (pos + n >= data_->frames()) ended_.store(true, std::memory_order_release);
        return n;
    }

    void abandon() override { ended_.store(true, std::memory_order_release); }

    bool ended() const { return ended_.load(std::memory_order_acquire); }

  private:
    std::shared_ptr<const PcmData> data_;
    std::atomic<size_t> position_{0};
    std::atomic<bool> ended_{false};
};

DirectSoundSecondaryBuffer8::DirectSoundSecondaryBuffer8(std::shared_ptr<OutputDevice> device,
                                                         std::shared_ptr<const PcmData> data)
    : device_(std::move(device)), data_(std::move(data)) {}

DirectSoundSecondaryBuffer8::~DirectSoundSecondaryBuffer8() = default;

// Drops the old stream before starting a fresh cursor at frame 0, so a repeated Play restarts the
// sound. If start throws, stream_ stays null and GetStatus returns 0.
void DirectSoundSecondaryBuffer8::Play(int32_t /*flags*/) {
    stream_.reset();
    cursor_ = std::make_shared<Cursor>(data_);
    stream_ = device_->start(cursor_);
}

void DirectSoundSecondaryBuffer8::Stop() {
    stream_.reset();
    cursor_.reset();
}

int32_t DirectSoundSecondaryBuffer8::GetStatus() {
    // Playing until the device has played the end, not only taken it.
    const bool playing =
        stream_ && cursor_ && !stream_->broken() && !(cursor_->ended() && stream_->playedOut());
    return playing ? DSBSTATUS_PLAYING : 0;
}

void DirectSound8::SetCooperativeLevel(WId /*window*/, int32_t /*level*/) {}

std::shared_ptr<DirectSoundSecondaryBuffer8> DirectSound8::CreateSoundBufferFromFile(
    const QString& path, DSBUFFERDESC& desc) {
    return CreateSoundBufferFromPcm(std::make_shared<const PcmData>(PcmData::fromWavFile(path)),
                                    desc);
}

std::shared_ptr<DirectSoundSecondaryBuffer8> DirectSound8::CreateSoundBufferFromPcm(
    std::shared_ptr<const PcmData> data, DSBUFFERDESC& desc) {
    if (!data) throw Error(QStringLiteral("There is no sound to play."));
    desc.fxFormat.wFormatTag = WAVE_FORMAT_PCM;
    desc.fxFormat.nChannels = static_cast<uint16_t>(data->channels());
    desc.fxFormat.nSamplesPerSec = static_cast<uint32_t>(data->rate());
    desc.fxFormat.wBitsPerSample = 16;
    desc.fxFormat.nBlockAlign = static_cast<uint16_t>(2 * data->channels());
    // Stereo at 44100 Hz gives 4-byte blocks and 176400 bytes per second.
    desc.fxFormat.nAvgBytesPerSec = desc.fxFormat.nBlockAlign * desc.fxFormat.nSamplesPerSec;
    // Caps only the reported size to the signed field; playback goes by frames().
    desc.lBufferBytes = static_cast<int32_t>(
        std::min<size_t>(data->frames() * desc.fxFormat.nBlockAlign, INT32_MAX));
    return std::make_shared<DirectSoundSecondaryBuffer8>(device_, std::move(data));
}

}  // namespace platform::sound
