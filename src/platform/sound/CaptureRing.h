#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/Backend.h"
#include "platform/sound/DirectSoundTypes.h"

namespace platform::sound {

// The looping byte buffer of a capture: the device writes 8000 Hz mono samples into it (from its
// own thread), converted to the buffer's width; the GUI thread reads finished parts. Each time
// the write position passes a notification offset, `notify` is called with that event id (on the
// device's thread). Offset 0 counts as passed the moment capture starts.
class CaptureRing : public CaptureSink {
  public:
    CaptureRing(size_t bytes, int bits, std::function<void(int32_t)> notify);

    void setNotifications(std::vector<DSBPOSITIONNOTIFY> positions);
    void started();
    void write(const int16_t* samples, size_t count) override;
    // Also hands every captured sample, as the device delivered it, to `monitor` (nullptr: to
    // none). What the ring holds does not change.
    void setMonitor(std::shared_ptr<CaptureSink> monitor);

    size_t size() const { return bytes_.size(); }
    size_t position();
    void read(size_t offset, size_t count, void* target);

  private:
    void put(uint8_t byte);

    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    int bits_;
    uint64_t written_ = 0;  // bytes since the start, never wrapping
    std::vector<DSBPOSITIONNOTIFY> positions_;
    std::function<void(int32_t)> notify_;
    std::shared_ptr<CaptureSink> monitor_;
};

}  // namespace platform::sound
