#include "platform/telephony/sip/DigitDetector.h"

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

namespace {
// How long after the last telephone-event packet an in-band tone is taken for the same press:
// the event's end, plus the jitter buffer's delay of the audio, plus margin.
constexpr auto kEventShadow = std::chrono::milliseconds(400);
}  // namespace

DigitDetector::DigitDetector(DigitHandler onDigit) : onDigit_(std::move(onDigit)) {
    dtmf_dec_alloc(&dec_, 8000, 1, &DigitDetector::onTone, this);
}

DigitDetector::~DigitDetector() {
    mem_deref(dec_);
}

std::optional<char> DigitDetector::eventDigit(int code) {
    static constexpr char kDigits[] = "0123456789*#ABCD";
    if (code < 0 || code > 15) return std::nullopt;
    return kDigits[code];
}

void DigitDetector::telephoneEvent(const uint8_t* payload, size_t size, uint32_t timestamp,
                                   Clock::time_point now) {
    if (size < 4) return;
    sawEvent_ = true;
    lastEvent_ = now;
    if (lastTimestamp_ && *lastTimestamp_ == timestamp) return;
    lastTimestamp_ = timestamp;
    if (auto d = eventDigit(payload[0])) onDigit_(*d);
}

void DigitDetector::audio(const int16_t* samples, size_t count, Clock::time_point now) {
    if (!dec_) return;
    now_ = now;
    dtmf_dec_probe(dec_, samples, count);
}

void DigitDetector::onTone(char digit, void* arg) {
    auto* self = static_cast<DigitDetector*>(arg);
    if (self->sawEvent_ && self->now_ - self->lastEvent_ < kEventShadow) return;
    self->onDigit_(digit);
}

}  // namespace platform::telephony::sip
