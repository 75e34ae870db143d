#pragma once

#include <memory>

#include "platform/telephony/Provider.h"

namespace platform::sound {
class SoundService;
}

namespace platform::telephony {

// The telephony provider of real telephone lines over SIP. It reads the lines from
// $XDG_CONFIG_HOME/Kestrin/lines.ini (without that file: one line "Local SIP line" on UDP
// 127.0.0.1:5060) and adds the lines' audio devices to `sound`, which must outlive it.
// GUI thread.
std::shared_ptr<Provider> makeSipProvider(platform::sound::SoundService& sound);

}  // namespace platform::telephony
