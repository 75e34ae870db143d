#pragma once

#include <memory>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The PC's playback and capture devices, through PortAudio: the fallback where no sound server
// answers. It is built into its own module, which the program loads only then
// (loadPortAudioBackend in platform/sound/PortAudioModule.h).
//
// PortAudio starts on the first enumeration or device lookup, not here, and its device list is
// the one it found then. A device stream is open only while something plays or records. Without
// any device (a headless machine), the enumerations are empty and the "" devices throw
// platform::Error from start() saying so. GUI thread only, like every Backend.
std::shared_ptr<Backend> makePortAudioBackend();

}  // namespace platform::sound
