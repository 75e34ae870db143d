#include "platform/sound/portaudio/PaSession.h"

#include <QCoreApplication>

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PaSession)
};
}  // namespace

Q_LOGGING_CATEGORY(lcSound, "kestrin.sound", QtWarningMsg)

namespace {

// PortAudio's device scan probes every PCM that ALSA's configuration names, and ALSA prints a
// line for each missing card, plug-in or server; the JACK client library prints its own lines
// when no JACK server runs. Both libraries offer a hook for exactly these messages, so they are
// routed into the logging category instead of the terminal. Redirecting stderr around
// Pa_Initialize was rejected: it would swallow every other thread's output while it lasts and
// miss the messages ALSA prints later, when a stream opens.
void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    if (!lcSound().isDebugEnabled()) return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    qCDebug(lcSound, "ALSA %s:%d (%s) %s%s%s", file, line, function, text, err ? ": " : "",
            err ? snd_strerror(err) : "");
}

void jackMessage(const char* text) {
    qCDebug(lcSound, "JACK %s", text);
}

// JACK is PortAudio's dependency, not ours: its hooks are looked up in the already loaded
// library rather than linked, so nothing is needed when PortAudio comes without JACK.
void quietJack() {
    using SetHandler = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (void* symbol = dlsym(RTLD_DEFAULT, name))
            reinterpret_cast<SetHandler>(symbol)(jackMessage);
}

std::once_flag quietOnce;

}  // namespace

PaSession::PaSession() {
    std::call_once(quietOnce, [] {
        snd_lib_error_set_handler(alsaMessage);
        quietJack();
    });
    const PaError err = Pa_Initialize();
    ok_ = err == paNoError;
    if (!ok_) error_ = Text::tr("The sound system could not start (%1).").arg(paErrorText(err));
}

PaSession::~PaSession() {
    if (ok_) Pa_Terminate();
}

QString paErrorText(PaError error) {
    QString text = QString::fromUtf8(Pa_GetErrorText(error));
    if (error == paUnanticipatedHostError) {
        const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
        if (host && host->errorText && *host->errorText) text = QString::fromUtf8(host->errorText);
    }
    return text;
}

}  // namespace platform::sound
