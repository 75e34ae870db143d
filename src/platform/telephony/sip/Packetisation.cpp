/*
 * Judges each audio packet by its sample count, using one run counter both to learn the stream's
 * length and, after a silence of that length, to replace it.
 */
#include "platform/telephony/sip/Packetisation.h"

namespace platform::telephony::sip {

bool Packetisation::accept(uint16_t seq, size_t samples, Clock::time_point now) {
    if (size_ && samples == size_) {
        heard_ = now;
        run_ = 0;
        return true;
    }
    // The cast wraps the sum, so sequence number 0 continues a run after 65535.
    if (run_ > 0 && seq == static_cast<uint16_t>(runSeq_ + 1) && samples == runSamples_)
        ++run_;
    else
        run_ = 1;
    runSeq_ = seq;
    runSamples_ = samples;
    // Learning: two in sequence will do, and every packet until then is taken.
    if (!size_) {
        if (run_ >= 2) {
            size_ = samples;
            heard_ = now;
            run_ = 0;
        }
        return true;
    }
    if (run_ < kRun || now - heard_ < kQuiet) return false;
    size_ = samples;
    heard_ = now;
    run_ = 0;
    return true;
}

}  // namespace platform::telephony::sip
