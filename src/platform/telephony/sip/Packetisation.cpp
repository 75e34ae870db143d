#include "platform/telephony/sip/Packetisation.h"

namespace platform::telephony::sip {

bool Packetisation::accept(uint16_t seq, size_t samples) {
    if (size_) return samples == size_;
    if (previous_ && seq == static_cast<uint16_t>(previousSeq_ + 1) && samples == previousSamples_)
        size_ = samples;
    previous_ = true;
    previousSeq_ = seq;
    previousSamples_ = samples;
    return true;
}

}  // namespace platform::telephony::sip
