#pragma once

#include <QString>
#include <cstdint>

// Records and values of the sound object model, as the machine uses them.
namespace platform::sound {

constexpr int32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr int32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr int32_t DSSCL_PRIORITY = 2;
constexpr int32_t DSBPLAY_DEFAULT = 0;
constexpr int32_t DSBSTATUS_PLAYING = 1;
constexpr int32_t DSCBSTART_LOOPING = 1;
constexpr int32_t DSCBSTATUS_CAPTURING = 1;
constexpr int32_t DSCBCAPS_WAVEMAPPED = static_cast<int32_t>(0x80000000u);
constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

struct DSBUFFERDESC {
    int32_t lFlags = 0;
    int32_t lBufferBytes = 0;
    WAVEFORMATEX fxFormat;
    QString guid3DAlgorithm;
};

struct DSCBUFFERDESC {
    int32_t lFlags = 0;
    int32_t lBufferBytes = 0;
    WAVEFORMATEX fxFormat;
    int32_t lReserved = 0;
};

struct DSBPOSITIONNOTIFY {
    int32_t lOffset = 0;
    int32_t hEventNotify = 0;
};

// Capture cursors: lPlay is where the device writes now, lWrite is up to where data is safe to
// read (the same in this implementation).
struct DSCURSORS {
    int32_t lPlay = 0;
    int32_t lWrite = 0;
};

}  // namespace platform::sound
