#pragma once

#include <QString>
#include <optional>

namespace kestrin {

// How long a WAV file plays, in milliseconds, read from its header alone (the RIFF chunks up to
// the start of the samples), so thousands of files are measured in little time. None when the
// file is not a WAV file that can be read: no RIFF/WAVE header, no usable format, no samples.
// A data chunk longer than the file (a recording cut short) counts what the file holds.
std::optional<qint64> waveLengthMs(const QString& path);

}  // namespace kestrin
