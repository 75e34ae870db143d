/*
 * Presents each telephone line as a playback device and a capture device that share one channel.
 * Starting a device hands its source or sink to the channel and wraps the returned token in a
 * stream, whose destruction stops that playback or capture. Devices and streams hold the channel
 * jointly, so a running stream outlasts the removal of its line.
 */
#include "platform/sound/line/LineAudioBackend.h"

namespace platform::sound {

namespace {

// The stop method is a template argument, so one class serves both directions and the destructor
// needs no branch.
template <void (LineChannel::*Stop)(uint64_t)>
class LineStream : public Stream {
  public:
    LineStream(std::shared_ptr<LineChannel> channel, uint64_t token)
        : channel_(std::move(channel)), token_(token) {}
    ~LineStream() override { ((*channel_).*Stop)(token_); }
    bool heardSource() const override {
        // Playback answers true without asking the channel; a capture replaced by a newer one
        // answers false, as its token no longer matches.
        return Stop != &LineChannel::stopCapture || channel_->captureHeard(token_);
    }

  private:
    std::shared_ptr<LineChannel> channel_;
    uint64_t token_;
};

DeviceInfo lineDevice(const QString& name) {
    return {name, stableGuid(QStringLiteral("line/") + name)};
}

class LineOutput : public OutputDevice {
  public:
    LineOutput(std::shared_ptr<LineChannel> channel, uint32_t n)
        : channel_(std::move(channel)), info_(lineDevice(QStringLiteral("WaveOut %1").arg(n))) {}
    DeviceInfo info() const override { return info_; }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override {
        const uint64_t token = channel_->startPlayback(std::move(source));
        return std::make_unique<LineStream<&LineChannel::stopPlayback>>(channel_, token);
    }

  private:
    std::shared_ptr<LineChannel> channel_;
    DeviceInfo info_;
};

class LineInput : public InputDevice {
  public:
    LineInput(std::shared_ptr<LineChannel> channel, uint32_t n)
        : channel_(std::move(channel)), info_(lineDevice(QStringLiteral("WaveIn %1").arg(n))) {}
    DeviceInfo info() const override { return info_; }
    // The line carries 16-bit samples; 8-bit capture is the capture buffer's conversion.
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override {
        const uint64_t token = channel_->startCapture(std::move(sink));
        return std::make_unique<LineStream<&LineChannel::stopCapture>>(channel_, token);
    }

  private:
    std::shared_ptr<LineChannel> channel_;
    DeviceInfo info_;
};

}  // namespace

std::shared_ptr<LineChannel> LineAudioBackend::addLine(uint32_t n) {
    auto channel = std::make_shared<LineChannel>();
    n &= 0xFF;
    outputs_.push_back(std::make_shared<LineOutput>(channel, n));
    inputs_.push_back(std::make_shared<LineInput>(channel, n));
    return channel;
}

void LineAudioBackend::removeLine(uint32_t n) {
    // Must match the mask in addLine, or the names built below would find nothing for 257.
    n &= 0xFF;
    const QString out = QStringLiteral("WaveOut %1").arg(n);
    const QString in = QStringLiteral("WaveIn %1").arg(n);
    // Matching by name removes every device so named, including those of lines whose low bytes
    // coincide.
    std::erase_if(outputs_, [&](const auto& d) { return d->info().name == out; });
    std::erase_if(inputs_, [&](const auto& d) { return d->info().name == in; });
}

}  // namespace platform::sound
