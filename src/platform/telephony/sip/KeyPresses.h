#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>

namespace platform::telephony::sip {

// One call's key presses from its two channels: the media (RFC 4733 events or in-band tones,
// each press once as DigitDetector reports it) and SIP INFO requests (one press each). A phone
// that sends a press both ways has the two reports arrive within moments of each other, in
// either order: a report that finds the other channel's report of the same key, unpaired and
// less than kSamePress old, is that press again and is not counted. Reports pair first come,
// first served, so the same key pressed twice is two presses on both channels.
//
// Any thread: the call's media thread and the SIP loop report into it.
class KeyPresses {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Channel { Media, Info };

    static constexpr auto kSamePress = std::chrono::milliseconds(1000);

    // Whether this report is a new press (true) or the other channel's press again.
    bool report(Channel from, char key, Clock::time_point now);

  private:
    struct Report {
        Channel from;
        char key;
        Clock::time_point at;
    };
    // More presses than anyone keys within kSamePress; a flood of reports cannot grow it.
    static constexpr size_t kMaxUnpaired = 32;

    std::mutex mutex_;
    std::deque<Report> unpaired_;
};

}  // namespace platform::telephony::sip
