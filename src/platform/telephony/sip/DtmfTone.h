#pragma once

#include <cstdint>
#include <vector>

namespace platform::telephony::sip {

// The in-band tone of a DTMF key at 8000 Hz: `ms` milliseconds of the key's two frequencies,
// with short ramps so the tone starts and ends without clicks. Empty for a character that is
// not a key.
std::vector<int16_t> dtmfTone(char key, int ms = 200);

}  // namespace platform::telephony::sip
