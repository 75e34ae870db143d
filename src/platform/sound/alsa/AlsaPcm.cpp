#include "platform/sound/alsa/AlsaPcm.h"

#include <QCoreApplication>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/Error.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::AlsaPcm)
};
}  // namespace

Q_LOGGING_CATEGORY(lcSound, "kestrin.sound", QtWarningMsg)

namespace {

// ALSA prints a line for each card, plug-in or server its configuration names and does not find;
// its hook for exactly these messages sends them into the logging category. Redirecting stderr
// would swallow every other thread's output while it lasts.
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

std::once_flag routed;

// How long a period and the whole device buffer last. An answering machine gains nothing from a
// few milliseconds, and a buffer of a fifth of a second rides out a loaded machine.
constexpr unsigned kPeriodUs = 20'000;
constexpr unsigned kBufferUs = 200'000;

}  // namespace

void routeAlsaMessages() {
    std::call_once(routed, [] { snd_lib_error_set_handler(alsaMessage); });
}

AlsaPcm::AlsaPcm(const std::string& device, const QString& name, snd_pcm_stream_t stream, int rate,
                 int channels) {
    const bool capture = stream == SND_PCM_STREAM_CAPTURE;
    auto fail = [&](int err) {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
        throw Error(Text::tr("The sound device \"%1\" cannot %2 (%3).")
                        .arg(name, capture ? Text::tr("record") : Text::tr("play"),
                             QString::fromLocal8Bit(snd_strerror(err))));
    };
    // Non-blocking, so that a card another program holds fails at once instead of waiting.
    int err = snd_pcm_open(&pcm_, device.c_str(), stream, SND_PCM_NONBLOCK);
    if (err < 0) {
        pcm_ = nullptr;
        fail(err);
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned r = static_cast<unsigned>(rate);
    unsigned c = static_cast<unsigned>(channels);
    unsigned periodUs = kPeriodUs;
    unsigned bufferUs = kBufferUs;
    int dir = 0;
    if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 0)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16)) < 0 ||
        (err = snd_pcm_hw_params_set_channels_near(pcm_, hw, &c)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_near(pcm_, hw, &r, &dir)) < 0 ||
        (err = snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodUs, &dir)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferUs, &dir)) < 0 ||
        (err = snd_pcm_hw_params(pcm_, hw)) < 0 ||
        (err = snd_pcm_hw_params_get_period_size(hw, &period_, &dir)) < 0 ||
        (err = snd_pcm_hw_params_get_buffer_size(hw, &buffer_)) < 0)
        fail(err);
    rate_ = static_cast<int>(r);
    channels_ = static_cast<int>(c);

    // Woken once a period can be moved. A playback starts once its buffer is full (as a multiple
    // of periods, so that it is reached); a capture is started by its reader.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    const snd_pcm_uframes_t threshold = capture ? 1 : buffer_ / period_ * period_;
    if ((err = snd_pcm_sw_params_current(pcm_, sw)) < 0 ||
        (err = snd_pcm_sw_params_set_avail_min(pcm_, sw, period_)) < 0 ||
        (err = snd_pcm_sw_params_set_start_threshold(pcm_, sw, threshold)) < 0 ||
        (err = snd_pcm_sw_params(pcm_, sw)) < 0)
        fail(err);
    qCDebug(lcSound, "%s \"%s\" (%s) opened at %d Hz, %d channel(s), periods of %lu frames in %lu",
            capture ? "Recording" : "Playing", qUtf8Printable(name), device.c_str(), rate_,
            channels_, static_cast<unsigned long>(period_), static_cast<unsigned long>(buffer_));
}

AlsaPcm::~AlsaPcm() {
    if (pcm_) snd_pcm_close(pcm_);
}

}  // namespace platform::sound
