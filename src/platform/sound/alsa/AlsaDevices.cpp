#include "platform/sound/alsa/AlsaDevices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/sound/Resampler.h"
#include "platform/sound/alsa/AlsaPcm.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::AlsaDevices)
};
}  // namespace

namespace {

// Silence played after a sound's last sample has been heard, before the device closes: some
// plug-ins (ALSA's PulseAudio one among them) drop what they still hold when a stream stops.
constexpr double kTailSeconds = 0.05;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where a device's thread sleeps: the PCM's poll descriptors and one more that wake() makes
// readable, for the end of the Stream.
class Waiter {
  public:
    explicit Waiter(snd_pcm_t* pcm) : pcm_(pcm), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (wake_ < 0)
            throw Error(Text::tr("The sound device cannot be waited for (%1).")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        const int n = std::max(0, snd_pcm_poll_descriptors_count(pcm));
        fds_.resize(size_t(n) + 1);
        pcmFds_ = unsigned(std::max(0, snd_pcm_poll_descriptors(pcm, fds_.data(), unsigned(n))));
        fds_[pcmFds_] = {wake_, POLLIN, 0};
        fds_.resize(pcmFds_ + 1);
    }
    ~Waiter() { close(wake_); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Any thread.
    void wake() {
        const uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }

    // Sleeps until the device is ready or in error, wake() has been called, or `timeoutMs` has
    // passed (-1: no limit). Returns the PCM's poll events (POLLOUT, POLLIN, POLLERR...), 0 for
    // none.
    unsigned short wait(int timeoutMs) {
        for (pollfd& f : fds_) f.revents = 0;
        if (poll(fds_.data(), fds_.size(), timeoutMs) <= 0) return 0;
        if (fds_[pcmFds_].revents) {
            uint64_t count = 0;
            (void)!read(wake_, &count, sizeof count);
        }
        unsigned short revents = 0;
        if (snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), pcmFds_, &revents) < 0)
            return POLLERR;
        return revents;
    }

  private:
    snd_pcm_t* pcm_;
    int wake_;
    std::vector<pollfd> fds_;
    unsigned pcmFds_ = 0;
};

// After an error from the device: whether it goes on (an underrun or overrun, or a suspend, it
// recovers from; a capture then starts again) or has stopped for good.
bool recovered(snd_pcm_t* pcm, int err, bool capture) {
    if (err == -EAGAIN) return true;
    if (snd_pcm_recover(pcm, err, 1) < 0) {
        qCDebug(lcSound, "The device failed: %s", snd_strerror(err));
        return false;
    }
    return !capture || snd_pcm_start(pcm) >= 0;
}

// A device whose poll says it is in error: whether it recovers.
bool recoveredFromPoll(snd_pcm_t* pcm, unsigned short revents, bool capture) {
    if (!(revents & (POLLERR | POLLHUP | POLLNVAL))) return true;
    switch (snd_pcm_state(pcm)) {
        case SND_PCM_STATE_XRUN:
            return recovered(pcm, -EPIPE, capture);
        case SND_PCM_STATE_SUSPENDED:
            return recovered(pcm, -ESTRPIPE, capture);
        case SND_PCM_STATE_RUNNING:
        case SND_PCM_STATE_PREPARED:
        case SND_PCM_STATE_DRAINING:
            return true;
        default:
            return false;
    }
}

// What a playback's thread and its Stream share. The thread holds it too, so that an ended sound
// plays out on its own after its Stream has gone.
struct Playback {
    std::unique_ptr<AlsaPcm> pcm;
    std::shared_ptr<PlaybackSource> source;  // the device thread's only
    std::unique_ptr<Waiter> waiter;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};     // the source has been read to its end
    std::atomic<int64_t> endNs{-1};     // when its last frame is heard (steady clock, ns)
    std::atomic<bool> finished{false};  // the device is closed
    std::atomic<bool> broken{false};

    // Moves the sound into the device while it can take more, then silence until the last sample
    // has been heard and the tail has played; then closes the device.
    void run() {
        snd_pcm_t* p = pcm->get();
        const size_t channels = size_t(pcm->channels());
        const double rate = pcm->rate();
        const size_t capacity = pcm->bufferFrames();
        const auto tailNs = int64_t(kTailSeconds * 1e9);
        std::vector<int16_t> buffer(capacity * channels);
        size_t have = 0;           // frames in `buffer`
        size_t at = 0;             // of them, gone to the device
        uint64_t written = 0;      // frames gone to the device
        int64_t soundFrames = -1;  // of them, the sound's, once it has ended
        while (!stop.load()) {
            if (soundFrames >= 0) {
                if (endNs.load() < 0) noteEnd(written - uint64_t(soundFrames), rate);
                const int64_t end = endNs.load();
                if (end >= 0 && nowNs() >= end + tailNs) break;
            }
            if (at == have) {
                const snd_pcm_sframes_t avail = snd_pcm_avail_update(p);
                if (avail < 0) {
                    if (!recovered(p, int(avail), false)) break;
                    continue;
                }
                if (avail == 0) {
                    if (!recoveredFromPoll(p, waiter->wait(timeoutMs()), false)) break;
                    continue;
                }
                const size_t n = std::min(size_t(avail), capacity);
                size_t got = 0;
                if (soundFrames < 0) {
                    got = source->read(buffer.data(), n);
                    if (got < n) {
                        soundFrames = int64_t(written + got);
                        source.reset();
                        ended.store(true);
                    }
                }
                std::fill(buffer.begin() + ptrdiff_t(got * channels),
                          buffer.begin() + ptrdiff_t(n * channels), int16_t(0));
                have = n;
                at = 0;
            }
            const snd_pcm_sframes_t w = snd_pcm_writei(p, buffer.data() + at * channels, have - at);
            if (w == -EAGAIN) {
                if (!recoveredFromPoll(p, waiter->wait(timeoutMs()), false)) break;
            } else if (w < 0) {
                if (!recovered(p, int(w), false)) break;
            } else {
                at += size_t(w);
                written += uint64_t(w);
            }
        }
        if (!stop.load() && !(soundFrames >= 0 && endNs.load() >= 0)) broken.store(true);
        snd_pcm_drop(p);
        pcm.reset();
        source.reset();
        finished.store(true);
    }

    // Once the device runs with the sound's last frame in it, `after` frames of silence behind:
    // when that frame is heard, from the frames the device still holds.
    void noteEnd(uint64_t after, double rate) {
        snd_pcm_t* p = pcm->get();
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_state(p) != SND_PCM_STATE_RUNNING || snd_pcm_delay(p, &delay) < 0) return;
        const double ahead = std::max(0.0, double(delay) - double(after)) / rate;
        endNs.store(nowNs() + int64_t(ahead * 1e9));
    }

    // How long the thread may sleep: until the device wants more, but once the sound has ended,
    // no longer than until its end has been heard, or a period while that is not yet known.
    int timeoutMs() const {
        if (!ended.load()) return -1;
        const int64_t end = endNs.load();
        if (end < 0) return int(1000 * pcm->periodFrames() / unsigned(pcm->rate())) + 1;
        const int64_t left = end + int64_t(kTailSeconds * 1e9) - nowNs();
        return int(std::max<int64_t>(left / 1'000'000 + 1, 0));
    }
};

// Playbacks whose Stream has gone while their sound plays out. Each thread is joined once its
// device has closed, when the next one comes, and the rest when the process ends, so that none
// outlives what it uses. GUI thread only, as the destruction of a Stream is.
class Draining {
  public:
    static Draining& list() {
        static Draining draining;
        return draining;
    }
    ~Draining() {
        for (Entry& e : entries_) e.thread.join();
    }
    void add(std::thread thread, std::shared_ptr<Playback> playback) {
        std::erase_if(entries_, [](Entry& e) {
            if (!e.playback->finished.load()) return false;
            e.thread.join();
            return true;
        });
        entries_.push_back({std::move(thread), std::move(playback)});
    }

  private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<Playback> playback;
    };
    std::vector<Entry> entries_;
};

class AlsaPlayback final : public Stream {
  public:
    AlsaPlayback(const std::string& device, const QString& name,
                 std::shared_ptr<PlaybackSource> source)
        : shared_(std::make_shared<Playback>()) {
        Playback& s = *shared_;
        s.pcm = std::make_unique<AlsaPcm>(device, name, SND_PCM_STREAM_PLAYBACK,
                                          source->sampleRate(), source->channels());
        s.source = convertSource(std::move(source), s.pcm->rate(), s.pcm->channels());
        s.waiter = std::make_unique<Waiter>(s.pcm->get());
        thread_ = std::thread([shared = shared_] { shared->run(); });
    }

    // A sound that has ended but is still playing its last buffers out is left to finish on its
    // own, so the GUI thread never waits for a device; anything else stops at once.
    ~AlsaPlayback() override {
        if (shared_->ended.load() && !shared_->finished.load()) {
            Draining::list().add(std::move(thread_), shared_);
            return;
        }
        shared_->stop.store(true);
        shared_->waiter->wake();
        thread_.join();
    }

    bool playedOut() const override {
        if (shared_->finished.load()) return true;
        const int64_t end = shared_->endNs.load();
        return end >= 0 && nowNs() >= end;
    }
    bool broken() const override { return shared_->broken.load(); }

  private:
    std::shared_ptr<Playback> shared_;
    std::thread thread_;
};

class AlsaCapture final : public Stream {
  public:
    AlsaCapture(const std::string& device, const QString& name, std::shared_ptr<CaptureSink> sink)
        : pcm_(std::make_unique<AlsaPcm>(device, name, SND_PCM_STREAM_CAPTURE,
                                         CaptureConverter::kRate, 1)),
          converter_(
              std::make_unique<CaptureConverter>(std::move(sink), pcm_->rate(), pcm_->channels())),
          waiter_(pcm_->get()) {
        if (const int err = snd_pcm_start(pcm_->get()); err < 0)
            throw Error(Text::tr("The sound device \"%1\" cannot record (%2).")
                            .arg(name, QString::fromLocal8Bit(snd_strerror(err))));
        thread_ = std::thread([this] { run(); });
    }
    ~AlsaCapture() override {
        stop_.store(true);
        waiter_.wake();
        thread_.join();
    }
    bool broken() const override { return broken_.load(); }

  private:
    // Hands on each piece the device has heard, as soon as it has it.
    void run() {
        snd_pcm_t* p = pcm_->get();
        const size_t channels = size_t(pcm_->channels());
        const size_t capacity = pcm_->bufferFrames();
        std::vector<int16_t> buffer(capacity * channels);
        while (!stop_.load()) {
            const snd_pcm_sframes_t avail = snd_pcm_avail_update(p);
            snd_pcm_sframes_t got = avail;
            if (avail > 0) got = snd_pcm_readi(p, buffer.data(), std::min(size_t(avail), capacity));
            if (got > 0) {
                converter_->write(buffer.data(), size_t(got));
            } else if (got == 0 || got == -EAGAIN) {
                if (!recoveredFromPoll(p, waiter_.wait(-1), true)) {
                    broken_.store(true);
                    break;
                }
            } else if (!recovered(p, int(got), true)) {
                broken_.store(true);
                break;
            }
        }
        snd_pcm_drop(p);
    }

    std::unique_ptr<AlsaPcm> pcm_;
    std::unique_ptr<CaptureConverter> converter_;
    Waiter waiter_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> broken_{false};
    std::thread thread_;
};

// What "" selects when ALSA has no device of a kind. `Start` is what the kind's start() takes.
template <class Kind, class Start>
class MissingDevice : public Kind {
  public:
    MissingDevice(QString reason, DeviceInfo info)
        : reason_(std::move(reason)), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    std::unique_ptr<Stream> start(std::shared_ptr<Start>) override { throw Error(reason_); }

  private:
    QString reason_;
    DeviceInfo info_;
};

class MissingInput : public MissingDevice<InputDevice, CaptureSink> {
  public:
    using MissingDevice::MissingDevice;
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
};

}  // namespace

std::unique_ptr<Stream> AlsaOutput::start(std::shared_ptr<PlaybackSource> source) {
    return std::make_unique<AlsaPlayback>(pcm_, info_.name, std::move(source));
}

std::unique_ptr<Stream> AlsaInput::start(std::shared_ptr<CaptureSink> sink) {
    return std::make_unique<AlsaCapture>(pcm_, info_.name, std::move(sink));
}

std::shared_ptr<OutputDevice> missingOutput(QString reason) {
    return std::make_shared<MissingDevice<OutputDevice, PlaybackSource>>(
        std::move(reason), DeviceInfo{Text::tr("No sound playback device"),
                                      stableGuid(QStringLiteral("alsa/none/out"))});
}

std::shared_ptr<InputDevice> missingInput(QString reason) {
    return std::make_shared<MissingInput>(std::move(reason),
                                          DeviceInfo{Text::tr("No sound capture device"),
                                                     stableGuid(QStringLiteral("alsa/none/in"))});
}

}  // namespace platform::sound
