#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform::telephony::modem {

// What the caller said, held back a few seconds before it reaches the recording. A modem says
// that the caller has hung up only after some seconds of busy or dial tone in the audio; held
// back, that tone can still be cut off the end of the message.
class CaptureHold {
  public:
    static constexpr size_t kHold = 4 * 8000;  // samples held back

    // Adds samples; returns those older than the hold, for the recording.
    std::vector<int16_t> push(const std::vector<int16_t>& samples);
    // Drops the tone (and the quiet between its bursts) at the end of what is held, leaving at
    // most `keep` samples of it.
    void cutTrailingTone(size_t keep = 8000);
    // Everything still held, for the recording at the end of the call.
    std::vector<int16_t> flush();
    size_t held() const { return held_.size(); }

  private:
    std::deque<int16_t> held_;
};

}  // namespace platform::telephony::modem
