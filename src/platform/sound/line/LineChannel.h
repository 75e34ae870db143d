#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The meeting point of one line's audio: the machine starts playbacks and captures on the line's
// devices (GUI thread); the media thread of the call on that line pulls what the caller hears
// and pushes what the caller says, one 20 ms frame at a time. Whoever carries the call (a SIP
// session) decides when frames flow; between calls nothing is pulled or pushed.
//
// Threads: every method is safe from any thread. The lock is held while the media thread reads
// the source or writes the sink, so a stop returns only once neither is touched any more.
class LineChannel {
  public:
    static constexpr size_t kFrame = 160;  // 20 ms at 8000 Hz

    static constexpr int kRate = 8000;

    // GUI thread. Each returns a token that the matching stop needs, so a late stop of an old
    // stream cannot end a newer one.
    uint64_t startPlayback(std::shared_ptr<PlaybackSource> source);
    void stopPlayback(uint64_t token);
    uint64_t startCapture(std::shared_ptr<CaptureSink> sink);
    void stopCapture(uint64_t token);

    // Media thread. Fills one frame of what the caller hears: the playing source, silence
    // after its end or while none plays.
    void pullFrame(int16_t* frame);
    // Media thread. What the caller said, 8000 Hz mono.
    void pushCaptured(const int16_t* samples, size_t count);
    // Media thread. A packet from the caller arrived (audio or a key), whatever it carried.
    void callerHeard();
    // Whether the capture of this token has had a packet from the caller since it started.
    bool captureHeard(uint64_t token) const;

    bool playing() const;

  private:
    mutable std::mutex mutex_;
    // What the device plays, converted to the line's 8000 Hz mono; null once it has ended.
    std::shared_ptr<PlaybackSource> reader_;
    std::shared_ptr<PlaybackSource> source_;
    bool ended_ = false;
    uint64_t playToken_ = 0;
    std::shared_ptr<CaptureSink> sink_;
    uint64_t captureToken_ = 0;
    bool captureHeard_ = false;
    uint64_t nextToken_ = 1;
};

}  // namespace platform::sound
