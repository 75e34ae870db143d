#pragma once

#include <alsa/asoundlib.h>
#include <QLoggingCategory>
#include <QString>
#include <string>

namespace platform::sound {

// Where ALSA's own diagnostics go: off unless asked for with
// QT_LOGGING_RULES="kestrin.sound.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSound)

// Sends ALSA's messages (a missing card, plug-in or server) into lcSound instead of the terminal.
// Once per process; the first call wins.
void routeAlsaMessages();

// One open ALSA PCM in non-blocking mode, set up for interleaved signed 16-bit frames at the
// rate the device itself runs at nearest the one asked for (ALSA converts no rate: the caller's
// resampler does it better), and in periods of about 20 ms. Closed when this goes.
class AlsaPcm {
  public:
    // Throws platform::Error saying which device (`name`, as it is listed) cannot play or record
    // and why.
    AlsaPcm(const std::string& device, const QString& name, snd_pcm_stream_t stream, int rate,
            int channels);
    ~AlsaPcm();
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    snd_pcm_t* get() const { return pcm_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    snd_pcm_uframes_t periodFrames() const { return period_; }
    snd_pcm_uframes_t bufferFrames() const { return buffer_; }

  private:
    snd_pcm_t* pcm_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    snd_pcm_uframes_t period_ = 0;
    snd_pcm_uframes_t buffer_ = 0;
};

}  // namespace platform::sound
