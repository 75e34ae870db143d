#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/sound/DirectSoundTypes.h"

// The WAV files the machine writes: a 44-byte RIFF/WAVE PCM header and the raw samples, written
// under a hidden temporary name in the target's folder, synced and renamed into place, so that a
// listing never shows half a file.
namespace kestrin {

// 8000 Hz mono PCM of 8 or 16 bits.
platform::sound::WAVEFORMATEX pcmFormat(uint16_t bits);

QByteArray waveHeader(const platform::sound::WAVEFORMATEX& format, uint32_t dataBytes);

// Streams the raw samples of `rawPath` behind a header into `target`, in chunks, so memory stays
// flat however long the recording. Throws platform::Error; the target is untouched on failure.
void writeWaveFile(const QString& rawPath, const platform::sound::WAVEFORMATEX& format,
                   const QString& target);

bool renameFile(const QString& from, const QString& to);
// Makes a rename in `folder` survive a power loss.
void syncFolder(const QString& folder);
QString systemError();

}  // namespace kestrin
