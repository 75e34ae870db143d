#pragma once

#include <QString>
#include <memory>

#include "platform/telephony/Provider.h"

namespace platform::sound {
class SoundService;
}

namespace platform::telephony {

// The telephony provider of real telephone lines over SIP. It reads the lines from
// $XDG_CONFIG_HOME/Kestrin/lines.ini (without that file: one line "Local SIP line" on UDP
// 127.0.0.1:5060) and adds the lines' audio devices to `sound`, which must outlive it. A file
// that cannot be read as written gives a provider without lines, and `problem` (when given)
// the text that tells the owner the file, line, key and fault. GUI thread.
std::shared_ptr<Provider> makeSipProvider(platform::sound::SoundService& sound,
                                          QString* problem = nullptr);

}  // namespace platform::telephony
