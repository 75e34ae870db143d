#include "platform/sound/portaudio/PaDevices.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Error.h"
#include "platform/sound/Resampler.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PaDevices)
};
}  // namespace

namespace {

// Silence before and after a sound beyond the device's reported latency (see PaPlayback).
constexpr double kTailSeconds = 0.2;
constexpr double kLeadSeconds = 0.25;

struct Format {
    int rate;
    int channels;
};

// The formats to try, best first: the device's own rate before the common ones, and the wanted
// channel count before the others, so that a device that takes only stereo at 48 kHz still opens.
std::vector<Format> candidates(const PaDeviceInfo& device, int maxChannels, int wantedChannels,
                               std::initializer_list<int> otherRates) {
    std::vector<int> rates{static_cast<int>(std::lround(device.defaultSampleRate))};
    for (int r : otherRates)
        if (r > 0 && std::find(rates.begin(), rates.end(), r) == rates.end()) rates.push_back(r);
    std::vector<int> channels;
    for (int c : {std::min(wantedChannels, maxChannels), 2, 1})
        if (c >= 1 && c <= maxChannels &&
            std::find(channels.begin(), channels.end(), c) == channels.end())
            channels.push_back(c);
    std::vector<Format> all;
    for (int r : rates)
        if (r > 0)
            for (int c : channels) all.push_back({r, c});
    return all;
}

// Opens a stream on the first format the device accepts. Throws with PortAudio's reason for the
// first refusal, which is the one about the device's own format.
Format openFirst(PaStream** stream, PaDeviceIndex index, bool input, const QString& name,
                 const std::vector<Format>& formats, PaStreamCallback* callback, void* user) {
    const PaDeviceInfo* device = Pa_GetDeviceInfo(index);
    QString reason = Text::tr("no usable format");
    bool first = true;
    for (const Format& f : formats) {
        PaStreamParameters p{};
        p.device = index;
        p.channelCount = f.channels;
        p.sampleFormat = paInt16;
        // Generous latency: an answering machine gains nothing from a few milliseconds, and a
        // larger device buffer rides out a loaded machine without dropouts.
        p.suggestedLatency =
            input ? device->defaultHighInputLatency : device->defaultHighOutputLatency;
        // Capture in 20 ms pieces: left to itself, ALSA's PulseAudio plug-in hands over a few
        // frames at a time with gaps between them.
        const unsigned long frames =
            input ? static_cast<unsigned long>(f.rate / 50) : paFramesPerBufferUnspecified;
        const PaError err = Pa_OpenStream(stream, input ? &p : nullptr, input ? nullptr : &p,
                                          f.rate, frames, paNoFlag, callback, user);
        if (err == paNoError) {
            qCDebug(lcSound, "%s \"%s\" opened at %d Hz, %d channel(s)",
                    input ? "Recording" : "Playing", qUtf8Printable(name), f.rate, f.channels);
            return f;
        }
        if (first) reason = paErrorText(err);
        first = false;
    }
    throw Error(Text::tr("The sound device \"%1\" cannot %2 (%3).")
                    .arg(name, input ? Text::tr("record") : Text::tr("play"), reason));
}

void closeStream(PaStream*& stream) {
    if (!stream) return;
    if (Pa_IsStreamStopped(stream) == 0) Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    stream = nullptr;
}

const PaDeviceInfo& deviceInfo(const PaSession& session, PaDeviceIndex index, const QString& name) {
    const PaDeviceInfo* info = session.ok() ? Pa_GetDeviceInfo(index) : nullptr;
    if (!info) throw Error(Text::tr("The sound device \"%1\" is gone.").arg(name));
    return *info;
}

class PaPlayback final : public PaPlaybackStream {
  public:
    PaPlayback(std::shared_ptr<PaSession> session, PaDeviceIndex index, const QString& name,
               std::shared_ptr<PlaybackSource> source)
        : shared_(std::make_shared<Shared>()) {
        shared_->session = std::move(session);
        shared_->self = shared_;
        const PaDeviceInfo& device = deviceInfo(*shared_->session, index, name);
        const auto formats = candidates(device, device.maxOutputChannels, source->channels(),
                                        {48000, 44100, source->sampleRate()});
        format_ = openFirst(&shared_->stream, index, false, name, formats, &Shared::callback,
                            shared_.get());
        shared_->source = convertSource(std::move(source), format_.rate, format_.channels);
        shared_->channels = static_cast<size_t>(format_.channels);
        // Completing a stream lets PortAudio stop the device, and some hosts (ALSA's PulseAudio
        // plug-in among them) drop what they still hold then: the sound's end would be cut. So
        // the end is followed by silence for longer than the device holds.
        // Likewise at the start: the plug-in may drop what it is handed while the server sets
        // the stream up (a tenth of a second and more was seen), so a quarter second of silence
        // beyond the device's buffer goes first.
        const PaStreamInfo* info = Pa_GetStreamInfo(shared_->stream);
        latency_ = info ? info->outputLatency : 0.0;
        const double latency = latency_;
        shared_->latency = latency;
        shared_->rate = format_.rate;
        shared_->tail = static_cast<size_t>((latency + kTailSeconds) * format_.rate);
        shared_->lead = lead_ = static_cast<size_t>((latency + kLeadSeconds) * format_.rate);
        Pa_SetStreamFinishedCallback(shared_->stream, &Shared::onFinished);
        const PaError err = Pa_StartStream(shared_->stream);
        if (err != paNoError)
            throw Error(
                Text::tr("The sound device \"%1\" cannot play (%2).").arg(name, paErrorText(err)));
    }

    // A sound that has ended but is still playing its last buffers out is left to finish on its
    // own, so the GUI thread never waits for a device: the stream's finished callback closes it.
    ~PaPlayback() override {
        if (shared_->ended.load() && shared_->stream && Pa_IsStreamActive(shared_->stream) == 1)
            Shared::draining().push_back(shared_);
    }

    // The sound has played out once the device has played its last frame: when the moment the
    // callback foresaw for it has come, or the stream has finished (its tail has played, or it
    // failed) before then.
    bool playedOut() const override {
        if (shared_->finished.load()) return true;
        const int64_t end = shared_->endNs.load();
        return end >= 0 && Shared::nowNs() >= end;
    }
    int deviceRate() const override { return format_.rate; }
    int deviceChannels() const override { return format_.channels; }
    double outputLatency() const override { return latency_; }
    double leadIn() const override { return double(lead_) / format_.rate; }

  private:
    // What the device thread and the closing of a finished stream reach; it lives as long as the
    // PortAudio stream that points at it.
    struct Shared {
        ~Shared() { close(); }

        // A sound whose last frame has already gone to the device is let play out (at most the
        // device's latency and the tail of silence), so dropping the buffer right at its end does
        // not cut the end off; anything else stops at once.
        void close() {
            closing.store(true);
            if (stream && ended.load() && Pa_IsStreamStopped(stream) == 0) Pa_StopStream(stream);
            closeStream(stream);
        }

        static int64_t nowNs() {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }

        // Seconds from now until the device plays the first frame of the buffer being filled:
        // what the host reports (the frames it still holds), or the stream's output latency
        // where it reports nothing that makes sense.
        double untilHeard(const PaStreamCallbackTimeInfo* time) const {
            if (time && time->outputBufferDacTime > 0 && time->currentTime > 0) {
                const double ahead = time->outputBufferDacTime - time->currentTime;
                if (ahead >= 0 && ahead < 10) return ahead;
            }
            return latency;
        }

        static int callback(const void*, void* output, unsigned long frames,
                            const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags,
                            void* user) {
            auto& s = *static_cast<Shared*>(user);
            auto* out = static_cast<int16_t*>(output);
            const size_t lead = std::min<size_t>(frames, s.lead);
            std::memset(out, 0, lead * s.channels * sizeof(int16_t));
            s.lead -= lead;
            out += lead * s.channels;
            frames -= lead;
            const bool wasEnded = s.ended.load();
            const size_t got = wasEnded ? 0 : s.source->read(out, frames);
            if (got >= frames) return paContinue;
            std::memset(out + got * s.channels, 0, (frames - got) * s.channels * sizeof(int16_t));
            if (!wasEnded) {
                // The sound's last frame is this buffer's (lead + got)th: it is heard that long
                // after the buffer's first.
                const double ahead = s.untilHeard(time) + double(lead + got) / s.rate;
                s.endNs.store(nowNs() + static_cast<int64_t>(ahead * 1e9));
            }
            s.ended.store(true);
            const size_t silence = std::min<size_t>(frames - got, s.tail);
            s.tail -= silence;
            return s.tail > 0 ? paContinue : paComplete;
        }

        // Runs on the device thread once the last buffer has played (or the stream failed).
        // The stream itself can only be closed from outside its thread: the GUI thread does it,
        // unless the Stream is destroyed first.
        static void onFinished(void* user) {
            auto& s = *static_cast<Shared*>(user);
            s.finished.store(true);
            QCoreApplication* app = QCoreApplication::instance();
            if (s.closing.load() || !app) return;
            QMetaObject::invokeMethod(
                app,
                [weak = s.self] {
                    if (auto p = weak.lock()) {
                        if (p->stream && Pa_IsStreamActive(p->stream) == 0) p->close();
                        std::erase(draining(), p);
                    }
                },
                Qt::QueuedConnection);
        }

        // Ended sounds whose Stream is gone, until their device has played them out. GUI thread.
        static std::vector<std::shared_ptr<Shared>>& draining() {
            static std::vector<std::shared_ptr<Shared>> list;
            return list;
        }

        std::shared_ptr<PaSession> session;
        std::weak_ptr<Shared> self;
        PaStream* stream = nullptr;
        std::shared_ptr<PlaybackSource> source;
        size_t channels = 1;
        int rate = 0;
        double latency = 0;  // seconds, as PortAudio reports the stream's output latency
        size_t lead = 0;     // frames of silence still to play before the sound; device thread only
        size_t tail = 0;     // frames of silence still to play after the end; device thread only
        std::atomic<bool> closing{false};
        std::atomic<bool> ended{false};
        std::atomic<int64_t> endNs{-1};  // when the last frame is heard (steady clock, ns)
        std::atomic<bool> finished{false};
    };

    std::shared_ptr<Shared> shared_;
    Format format_{};
    double latency_ = 0;
    size_t lead_ = 0;
};

class PaCapture final : public Stream {
  public:
    PaCapture(std::shared_ptr<PaSession> session, PaDeviceIndex index, const QString& name,
              std::shared_ptr<CaptureSink> sink)
        : session_(std::move(session)) {
        const PaDeviceInfo& device = deviceInfo(*session_, index, name);
        const auto formats = candidates(device, device.maxInputChannels, 1,
                                        {48000, 44100, 16000, CaptureConverter::kRate});
        // The converter is made for the format that opened; the callback cannot run before
        // Pa_StartStream, so it never sees it missing.
        const Format f =
            openFirst(&stream_, index, true, name, formats, &PaCapture::callback, this);
        try {
            converter_ = std::make_unique<CaptureConverter>(std::move(sink), f.rate, f.channels);
            const PaError err = Pa_StartStream(stream_);
            if (err != paNoError)
                throw Error(Text::tr("The sound device \"%1\" cannot record (%2).")
                                .arg(name, paErrorText(err)));
        } catch (...) {
            closeStream(stream_);
            throw;
        }
    }
    ~PaCapture() override { closeStream(stream_); }

  private:
    static int callback(const void* input, void*, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
        auto& self = *static_cast<PaCapture*>(user);
        if (input) self.converter_->write(static_cast<const int16_t*>(input), frames);
        return paContinue;
    }

    std::shared_ptr<PaSession> session_;
    PaStream* stream_ = nullptr;
    std::unique_ptr<CaptureConverter> converter_;
};

}  // namespace

std::unique_ptr<Stream> PaOutput::start(std::shared_ptr<PlaybackSource> source) {
    return std::make_unique<PaPlayback>(session_, index_, info_.name, std::move(source));
}

std::unique_ptr<Stream> PaInput::start(std::shared_ptr<CaptureSink> sink) {
    return std::make_unique<PaCapture>(session_, index_, info_.name, std::move(sink));
}

std::shared_ptr<OutputDevice> missingOutput(QString reason) {
    return std::make_shared<MissingOutput>(
        std::move(reason), DeviceInfo{Text::tr("No sound playback device"),
                                      stableGuid(QStringLiteral("portaudio/none/out"))});
}

std::shared_ptr<InputDevice> missingInput(QString reason) {
    return std::make_shared<MissingInput>(
        std::move(reason), DeviceInfo{Text::tr("No sound capture device"),
                                      stableGuid(QStringLiteral("portaudio/none/in"))});
}

}  // namespace platform::sound
