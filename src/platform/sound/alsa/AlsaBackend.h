#pragma once

#include <memory>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The PC's playback and capture devices through ALSA: the fallback where no sound server
// answers. It is built into its own module, which the program loads only then (loadAlsaBackend in
// platform/sound/AlsaModule.h).
//
// The devices are listed without opening any: ALSA's "default" when this machine's configuration
// defines it, each sound card's PCM devices (from the card's control interface), and the named
// PCMs the configuration lists for people to choose that are not a filter over another device.
// The list is read on the first enumeration or device lookup, not here, and stays as it was
// then. Only start() opens a device, the one chosen, and only while it plays or records; so ALSA
// loads the plug-in behind that device alone. Without any device (a headless machine), the ""
// devices throw platform::Error from start() saying so. GUI thread only, like every Backend.
std::shared_ptr<Backend> makeAlsaBackend();

}  // namespace platform::sound
