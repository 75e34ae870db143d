#pragma once

#include <memory>

#include "platform/sound/Backend.h"
#include "platform/sound/pulse/PulseContext.h"

// The streams of the sound-server backend. A playback hands the server the sound in its own rate
// and channels (the server converts it for the sink), a good half second ahead, and counts as
// played out only when the server reports the drain complete: the last sample has been played.
// A capture asks the server for 8000 Hz mono directly. Neither pads with silence.
namespace platform::sound {

// `device` is the server's name of the sink or source; empty selects the server's default.
// `label` names the device in error texts. Both throw platform::Error when the server refuses.
std::unique_ptr<Stream> startPulsePlayback(std::shared_ptr<PulseContext> context,
                                           const QString& device, const QString& label,
                                           std::shared_ptr<PlaybackSource> source);
std::unique_ptr<Stream> startPulseCapture(std::shared_ptr<PulseContext> context,
                                          const QString& device, const QString& label,
                                          std::shared_ptr<CaptureSink> sink);

}  // namespace platform::sound
