#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace platform::telephony::modem {

// The in-band DTMF tones of `keys` at 8000 Hz, each `ms` long and followed by as much quiet:
// what the caller hears when the machine sends keys (its beep is the key '*'). A modem mixes
// them into the voice it plays, so that it never leaves voice mode to send them.
std::vector<int16_t> keyTones(const QString& keys, int ms = 200);

}  // namespace platform::telephony::modem
