#include "speech/Espeak.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace speech {

namespace {

std::mutex engineMutex;
int engineRate = 0;  // what espeak_Initialize gave: the rate, or below 1 when it failed
bool engineTried = false;
std::vector<int16_t>* collecting = nullptr;  // the samples of the text being made

int collect(short* wav, int count, espeak_EVENT* /*events*/) {
    if (wav && count > 0 && collecting) collecting->insert(collecting->end(), wav, wav + count);
    return 0;  // go on
}

}  // namespace

EspeakResult espeakSynthesize(const QByteArray& utf8Text, const QByteArray& voice) {
    std::lock_guard lock(engineMutex);
    EspeakResult result;
    if (!engineTried) {
        engineTried = true;
        // Without DONT_EXIT the library ends the whole program when its data is missing.
        engineRate =
            espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (engineRate > 0) espeak_SetSynthCallback(collect);
    }
    if (engineRate <= 0) {
        result.error = QStringLiteral("the espeak-ng library could not start (its data missing?)");
        return result;
    }
    if (espeak_SetVoiceByName(voice.constData()) != EE_OK) {
        result.error =
            QStringLiteral("espeak-ng has no voice \"%1\"").arg(QString::fromUtf8(voice));
        return result;
    }
    collecting = &result.samples;
    const espeak_ERROR status =
        espeak_Synth(utf8Text.constData(), static_cast<size_t>(utf8Text.size()) + 1, 0,
                     POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    collecting = nullptr;
    if (status != EE_OK || result.samples.empty()) {
        result.samples.clear();
        result.error = QStringLiteral("espeak-ng made no sound of the text");
        return result;
    }
    result.rate = engineRate;
    return result;
}

}  // namespace speech
