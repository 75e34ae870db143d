// The caller's media as the line's media thread meets it: RTP datagrams, their audio placed in
// the jitter buffer by timestamp, telephone-events and in-band tones turned into keys, with the
// 20 ms clock ticking in between. The input is a script of steps.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "platform/sound/line/JitterBuffer.h"
#include "platform/telephony/sip/DigitDetector.h"
#include "platform/telephony/sip/RtpPacket.h"

using platform::sound::JitterBuffer;
using platform::telephony::sip::DigitDetector;

namespace {

// Reads the script; past its end every read gives zeros.
class Script {
  public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
    // The next `n` bytes (fewer at the end).
    std::pair<const uint8_t*, size_t> take(size_t n) {
        const size_t k = std::min(n, size_ - std::min(pos_, size_));
        const uint8_t* p = data_ + std::min(pos_, size_);
        pos_ += k;
        return {p, k};
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool isKey(char c) {
    return std::strchr("0123456789*#ABCD", c) != nullptr && c != '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script s(data, size);
    JitterBuffer jitter(1 + s.byte() % 5, 5 + s.byte() % 20);
    DigitDetector digits([](char d) { FUZZ_CHECK(isKey(d)); });
    auto now = DigitDetector::Clock::time_point{} + std::chrono::hours(1);
    std::array<int16_t, JitterBuffer::kFrame> frame{};
    std::vector<int16_t> samples(2 * JitterBuffer::kMaxPacket);

    while (!s.done()) {
        switch (s.byte() % 5) {
            case 0: {  // a telephone-event payload
                const uint32_t timestamp = s.u32();
                const auto [p, n] = s.take(s.byte() % 12);
                digits.telephoneEvent(p, n, timestamp, now);
                break;
            }
            case 1: {  // audio with a sequence number and a timestamp, up to twice what a
                       // packet may carry
                const auto seq = static_cast<uint16_t>(s.byte() << 8 | s.byte());
                const uint32_t timestamp = s.u32();
                const size_t count = (size_t(s.byte()) << 8 | s.byte()) % (samples.size() + 1);
                for (size_t i = 0; i < count; ++i)
                    samples[i] = static_cast<int16_t>(s.byte() << 8 | s.byte());
                jitter.put(seq, timestamp, samples.data(), count);
                break;
            }
            case 2:  // a tick of the media clock
                jitter.get(frame.data());
                digits.audio(frame.data(), frame.size(), now);
                now += std::chrono::milliseconds(20 * (1 + s.byte() % 30));
                break;
            case 3:
                jitter.reset();
                break;
            case 4: {  // a whole datagram
                const auto [p, n] = s.take(s.byte());
                if (const auto packet = platform::telephony::sip::parseRtp(p, n)) {
                    FUZZ_CHECK(packet->payload >= p && packet->payload + packet->size <= p + n);
                    if (packet->type == 101)
                        digits.telephoneEvent(packet->payload, packet->size, packet->timestamp,
                                              now);
                    else
                        jitter.put(packet->seq, packet->timestamp, samples.data(),
                                   std::min(packet->size, samples.size()));
                }
                break;
            }
        }
        FUZZ_CHECK(jitter.depth() <= JitterBuffer::kCapacity);
    }
    return 0;
}
