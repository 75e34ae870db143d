#pragma once

#include <memory>

#include "platform/sound/Backend.h"
#include "platform/sound/pulse/PulseContext.h"

// The streams of the sound-server backend. A playback hands the server the sound in its own rate
// and channels (the server converts it for the sink), the server's default two seconds ahead,
// and counts as played out once the stream's time, as the server reports it, reaches the last
// sample; silence follows the sound until then, so that the time runs on. A capture asks the
// server for 8000 Hz mono directly and never pads.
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
