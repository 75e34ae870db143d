#pragma once

#include <memory>

#include "platform/Error.h"
#include "platform/sound/DirectSound.h"

namespace kestrin {

// Whether a playback buffer still plays. A buffer whose status cannot be read is taken as
// finished: the sequence then moves on instead of waiting on a sound that nobody can hear end.
inline bool bufferPlaying(const std::shared_ptr<platform::sound::DirectSoundSecondaryBuffer8>& b) {
    if (!b) return false;
    try {
        return (b->GetStatus() & platform::sound::DSBSTATUS_PLAYING) != 0;
    } catch (const platform::Error&) {
        return false;
    }
}

}  // namespace kestrin
