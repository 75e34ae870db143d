#pragma once

#include <memory>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The PC's sound devices as the program uses them: the desktop's sound server when one answers
// (PulseAudio, or PipeWire with pipewire-pulse), else ALSA on the sound cards, loaded only
// then. Without either, the enumerations are empty and the "" devices fail from start() saying
// why.
//
// The choice is made once, at the first enumeration or device lookup, not here: a program that
// never plays on the PC pays nothing for it. GUI thread only, like every Backend.
std::shared_ptr<Backend> makePcSoundBackend();

}  // namespace platform::sound
