#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace speech {

// Speech from Debian's libespeak-ng. The library keeps one state for the whole process, so every
// call here takes one process-wide lock, and the library is initialised on the first call and
// kept until the program ends. Call from a worker thread: a text takes milliseconds to seconds.
struct EspeakResult {
    int rate = 0;  // of `samples`, mono signed 16-bit; 0 when `error` says why there is none
    std::vector<int16_t> samples;
    QString error;
};

// `voice` is an espeak-ng voice name ("en", "de").
EspeakResult espeakSynthesize(const QByteArray& utf8Text, const QByteArray& voice);

}  // namespace speech
