#pragma once

#include <chrono>
#include <memory>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The PC's sound through the desktop's sound server (PulseAudio, or PipeWire with
// pipewire-pulse), reached with libpulse. Its devices are the server's sinks and sources, listed
// afresh on every enumeration (a headset plugged in shows up); "" selects the server's default,
// whichever that is when the sound starts. Identifiers derive from the server's device names and
// stay the same across runs.
//
// Returns null when no server answers within `timeout` (`why` then says why); the caller then
// falls back to ALSA. When the server goes away later, the devices fail with a description
// and the next enumeration connects anew. GUI thread only, like every Backend.
std::shared_ptr<Backend> makePulseBackend(std::chrono::milliseconds timeout,
                                          QString* why = nullptr);

}  // namespace platform::sound
