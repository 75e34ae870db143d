#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

struct dtmf_dec;

namespace platform::telephony::sip {

// The keys a caller presses, from both ways a phone sends them: RFC 4733 telephone-events and
// in-band tones in the audio. Each press is reported once:
// - telephone-event packets of one press share an RTP timestamp (the start, the updates and the
//   three end packets), so a new timestamp is a new press, even of the same key;
// - phones that send both forms produce a tone in the audio while the events arrive; in-band
//   detections are ignored while events are arriving and shortly after.
//
// Not thread-safe: the call's media thread owns it. Times come from the caller, so tests drive
// them.
class DigitDetector {
  public:
    using Clock = std::chrono::steady_clock;
    using DigitHandler = std::function<void(char)>;

    explicit DigitDetector(DigitHandler onDigit);
    ~DigitDetector();
    DigitDetector(const DigitDetector&) = delete;
    DigitDetector& operator=(const DigitDetector&) = delete;

    // One telephone-event payload (4 bytes or more) with its packet's RTP timestamp.
    void telephoneEvent(const uint8_t* payload, size_t size, uint32_t timestamp,
                        Clock::time_point now);
    // Decoded audio of the caller, 8000 Hz, in playing order.
    void audio(const int16_t* samples, size_t count, Clock::time_point now);

    static std::optional<char> eventDigit(int code);

  private:
    static void onTone(char digit, void* arg);

    DigitHandler onDigit_;
    struct dtmf_dec* dec_ = nullptr;
    std::optional<uint32_t> lastTimestamp_;
    Clock::time_point lastEvent_{};
    Clock::time_point now_{};
    bool sawEvent_ = false;
};

}  // namespace platform::telephony::sip
