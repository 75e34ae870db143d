#pragma once

#include <QString>

#include "platform/sound/DirectSoundTypes.h"

namespace kestrin {

// The loudest level a recording may reach and still count as silence: -45 dBFS.
constexpr double emptyRecordingPeak = 184.27;  // 32768 * 10^(-45/20)

// Whether the raw samples of a caller's recording (as captured, in `format`) are no message: a
// caller who hung up on the beep. That is less than one second of sound that never rises above
// -45 dBFS. Anything longer, or louder at any moment, is a message however short. A file that
// cannot be read is taken as a message, so that nothing is dropped on a doubt.
bool isEmptyRecording(const QString& rawPath, const platform::sound::WAVEFORMATEX& format);

}  // namespace kestrin
