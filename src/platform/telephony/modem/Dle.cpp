/*
 * Doubles DLE bytes sent to the modem and takes its stream apart again, remembering a DLE between
 * calls so that a pair may be split across reads.
 */
#include "platform/telephony/modem/Dle.h"

#include <utility>

namespace platform::telephony::modem {

void appendShielded(const std::string& data, std::string& out) {
    for (char c : data) {
        out.push_back(c);
        if (c == kDle) out.push_back(kDle);
    }
}

DleReader::Result DleReader::feed(char byte) {
    if (!afterDle_) {
        if (byte == kDle)
            afterDle_ = true;
        else
            data_.push_back(byte);
        return Result::More;
    }
    // The pair ends here whatever follows: 10 10 10 03 is one data byte, then End.
    afterDle_ = false;
    if (byte == kDle) {
        data_.push_back(kDle);
        return Result::More;
    }
    if (byte == kEtx) return Result::End;
    event_ = byte;
    return Result::Event;
}

}  // namespace platform::telephony::modem
