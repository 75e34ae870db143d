#include "platform/sound/line/LineChannel.h"

#include <algorithm>

#include "platform/sound/Resampler.h"

namespace platform::sound {

uint64_t LineChannel::startPlayback(std::shared_ptr<PlaybackSource> source) {
    // Converted here, on the GUI thread, so that the media thread never allocates for it.
    auto reader = convertSource(source, kRate, 1);
    std::lock_guard lock(mutex_);
    reader_ = std::move(reader);
    source_ = std::move(source);
    ended_ = false;
    playToken_ = nextToken_++;
    return playToken_;
}

void LineChannel::stopPlayback(uint64_t token) {
    std::shared_ptr<PlaybackSource> last, lastReader;
    {
        std::lock_guard lock(mutex_);
        if (token != playToken_) return;
        lastReader = std::move(reader_);
        last = std::move(source_);
        playToken_ = 0;
    }
    // `last` is released here, outside the lock, on the thread that stopped it.
}

uint64_t LineChannel::startCapture(std::shared_ptr<CaptureSink> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    captureHeard_ = false;
    captureToken_ = nextToken_++;
    return captureToken_;
}

void LineChannel::stopCapture(uint64_t token) {
    std::shared_ptr<CaptureSink> last;
    {
        std::lock_guard lock(mutex_);
        if (token != captureToken_) return;
        last = std::move(sink_);
        captureToken_ = 0;
    }
}

void LineChannel::pullFrame(int16_t* frame) {
    size_t n = 0;
    {
        std::lock_guard lock(mutex_);
        if (reader_ && !ended_) {
            n = reader_->read(frame, kFrame);
            // An ended source is read no more; it is released when its stream stops (on the
            // GUI thread), and keeps reporting its end to whoever polls it.
            if (n < kFrame) ended_ = true;
        }
    }
    std::fill(frame + n, frame + kFrame, int16_t{0});
}

void LineChannel::pushCaptured(const int16_t* samples, size_t count) {
    std::lock_guard lock(mutex_);
    if (sink_) sink_->write(samples, count);
}

void LineChannel::callerHeard() {
    std::lock_guard lock(mutex_);
    if (sink_) captureHeard_ = true;
}

bool LineChannel::captureHeard(uint64_t token) const {
    std::lock_guard lock(mutex_);
    return token == captureToken_ && captureHeard_;
}

bool LineChannel::playing() const {
    std::lock_guard lock(mutex_);
    return reader_ && !ended_;
}

}  // namespace platform::sound
