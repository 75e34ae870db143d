/*
 * Stores captured samples in a byte ring and reports when the write position passes chosen
 * offsets. One running byte count, written_, yields both the write position (modulo the size) and
 * the passings. The mutex guards the state shared by writer and reader, while due event ids are
 * collected under it and sent after it is released.
 */
#include "platform/sound/CaptureRing.h"

#include <cstring>

namespace platform::sound {

CaptureRing::CaptureRing(size_t bytes, int bits, std::function<void(int32_t)> notify)
    : bytes_(bytes), bits_(bits), notify_(std::move(notify)) {}

void CaptureRing::setNotifications(std::vector<DSBPOSITIONNOTIFY> positions) {
    std::lock_guard lock(mutex_);
    positions_ = std::move(positions);
}

void CaptureRing::started() {
    std::vector<int32_t> due;
    {
        std::lock_guard lock(mutex_);
        written_ = 0;
        for (const auto& p : positions_)
            if (p.lOffset == 0) due.push_back(p.hEventNotify);
    }
    // Called without the lock, so that the callback may use the ring without a deadlock.
    for (int32_t id : due) notify_(id);
}

void CaptureRing::write(const int16_t* samples, size_t count) {
    std::vector<int32_t> due;
    {
        std::lock_guard lock(mutex_);
        // Runs under the lock, so once setMonitor returns the previous monitor gets nothing more.
        // A monitor must not call back into the ring, as the mutex is not recursive.
        if (monitor_) monitor_->write(samples, count);
        if (bytes_.empty()) return;
        const uint64_t before = written_;
        for (size_t i = 0; i < count; ++i) {
            if (bits_ == 8) {
                // 8-bit samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
                // becomes 255.
                put(static_cast<uint8_t>((samples[i] >> 8) + 128));
            } else {
                const auto s = static_cast<uint16_t>(samples[i]);
                put(static_cast<uint8_t>(s & 0xFF));
                put(static_cast<uint8_t>(s >> 8));
            }
        }
        // An offset o is passed each time the running count reaches o + k * size, k >= 1 for
        // offset 0 (its first passing is the start itself).
        const uint64_t size = bytes_.size();
        for (const auto& p : positions_) {
            const auto o = static_cast<uint64_t>(p.lOffset);
            auto passes = [&](uint64_t total) -> uint64_t {
                return total < o ? 0 : (total - o) / size + (o == 0 ? 0 : 1);
            };
            // With size 1600 and offset 800, a count going from 700 to 2500 raises the passings
            // from 0 to 2, so one long write signals the event twice.
            for (uint64_t k = passes(before); k < passes(written_); ++k)
                due.push_back(p.hEventNotify);
        }
    }
    for (int32_t id : due) notify_(id);
}

void CaptureRing::setMonitor(std::shared_ptr<CaptureSink> monitor) {
    std::lock_guard lock(mutex_);
    monitor_ = std::move(monitor);
}

// The caller holds mutex_ and has ruled out an empty ring, which the modulo needs.
void CaptureRing::put(uint8_t byte) {
    bytes_[written_ % bytes_.size()] = byte;
    ++written_;
}

size_t CaptureRing::position() {
    std::lock_guard lock(mutex_);
    return bytes_.empty() ? 0 : written_ % bytes_.size();
}

void CaptureRing::read(size_t offset, size_t count, void* target) {
    std::lock_guard lock(mutex_);
    auto* out = static_cast<uint8_t*>(target);
    for (size_t i = 0; i < count; ++i) out[i] = bytes_[(offset + i) % bytes_.size()];
}

}  // namespace platform::sound
