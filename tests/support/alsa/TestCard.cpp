// A sound card for ALSA made of a clock and a file, for the tests of the ALSA backend on a
// machine without sound hardware or a sound server. ALSA's own null and file plug-ins take every
// frame at once and report no delay, so a sound "plays" in no time on them; this card plays in
// real time instead: its hardware position advances with the monotonic clock at the stream's
// rate from the moment the stream starts, the frames written ahead of it are its delay, and it
// wakes the writer every few milliseconds, as a sound card's interrupt does.
//
// Each frame written is stored in the file at the place it is heard, so that frame k of the file
// has been played by start + (k + 1) / rate, where start and rate are in "<file>.clock" as
// "<rate> <channels> <start in ns of CLOCK_MONOTONIC>"; frames that were still waiting when the
// stream stopped are cut off again, so the file holds what was heard. A writer that falls behind
// gets an underrun; the card goes on counting time, and the next start leaves that time silent
// in the file. Once a card that has played closes, "<file>.closed" exists.
//
// Its microphone hears a sine tone: `hz` at a peak of `level`, from `from` seconds after the
// capture first started, for `seconds` (silence before and after), in every channel. The capture
// position advances with the clock as the playback's does, so a reader gets each frame once it
// has been "heard", and a reader that falls a buffer behind gets an overrun and loses the time
// that passed, as on a real card. When the capture first starts, "<file>.capture.clock" gets
// its "<rate> <channels> <start ns>"; the capture never writes the file itself.
//
//   pcm_type.kestrin_test_card { lib "<this module>" }
//   pcm.card {
//       type kestrin_test_card
//       file "/path/heard.raw"
//       tone { hz 1000 level 10000 from 0.3 seconds 1.2 }  # optional; these are the defaults
//   }

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr long kTickNs = 5'000'000;  // how often the card wakes its reader or writer

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What the card's microphone hears.
struct Tone {
    double hz = 1000;
    double level = 10000;
    double from = 0.3;     // seconds after the capture first started
    double seconds = 1.2;  // how long it sounds

    int16_t at(uint64_t frame, unsigned rate) const {
        const double t = double(frame) / rate;
        if (t < from || t >= from + seconds) return 0;
        return int16_t(std::lround(level * std::sin(2 * std::numbers::pi * hz * t)));
    }
};

struct Card {
    snd_pcm_ioplug_t io{};
    std::string path;
    Tone tone;
    int file = -1;  // playback only
    int timer = -1;
    int64_t firstStart = -1;  // ns; the file's (or the tone's) frame 0
    int64_t start = 0;        // ns; this run's start
    uint64_t base = 0;        // the file's (or the tone's) frame where this run's first frame goes
    uint64_t written = 0;     // frames written (or read) since the last prepare
    size_t frameBytes = 0;
};

Card& card(snd_pcm_ioplug_t* io) {
    return *static_cast<Card*>(io->private_data);
}

bool capturing(const snd_pcm_ioplug_t* io) {
    return io->stream == SND_PCM_STREAM_CAPTURE;
}

uint64_t elapsedFrames(const Card& c) {
    return uint64_t(nowNs() - c.start) * c.io.rate / 1'000'000'000;
}

// Playing on, also while ALSA drains what the writer has left.
bool running(const snd_pcm_ioplug_t* io) {
    return io->state == SND_PCM_STATE_RUNNING || io->state == SND_PCM_STATE_DRAINING;
}

void writeClock(const std::string& path, const snd_pcm_ioplug_t* io, int64_t start) {
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fprintf(f, "%u %u %lld\n", io->rate, io->channels, static_cast<long long>(start));
        std::fclose(f);
    }
}

int cardStart(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    c.start = nowNs();
    if (c.firstStart < 0) {
        c.firstStart = c.start;
        writeClock(c.path + (capturing(io) ? ".capture.clock" : ".clock"), io, c.firstStart);
    }
    // The microphone went on hearing while the capture was stopped: that time is lost.
    if (capturing(io)) c.base = uint64_t(c.start - c.firstStart) * io->rate / 1'000'000'000;
    itimerspec tick{{0, kTickNs}, {0, kTickNs}};
    timerfd_settime(c.timer, 0, &tick, nullptr);
    return 0;
}

// What was written but not yet played when the stream stops is never heard: the file ends
// where the playing stopped.
int cardStop(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    itimerspec off{};
    timerfd_settime(c.timer, 0, &off, nullptr);
    if (capturing(io)) return 0;
    const uint64_t played = std::min(elapsedFrames(c), c.written);
    if (ftruncate(c.file, off_t((c.base + played) * c.frameBytes)) < 0) return -errno;
    c.written = played;
    return 0;
}

int cardPrepare(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    c.frameBytes = size_t(snd_pcm_format_physical_width(io->format) / 8) * io->channels;
    // After an underrun the time that passed plays as silence.
    if (c.firstStart >= 0 && !capturing(io)) {
        const uint64_t now = uint64_t(nowNs() - c.firstStart) * io->rate / 1'000'000'000;
        c.base = std::max(c.base + c.written, now);
    }
    c.written = 0;
    return 0;
}

// A writer falls behind once the card has played all it was given; a reader once the card has
// heard a whole buffer more than it took (the position can only tell less than a buffer apart).
snd_pcm_sframes_t cardPointer(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    if (!running(io)) return 0;
    const uint64_t elapsed = elapsedFrames(c);
    if (capturing(io) ? elapsed >= c.written + io->buffer_size : elapsed > c.written) return -EPIPE;
    return snd_pcm_sframes_t(elapsed % io->buffer_size);
}

snd_pcm_sframes_t cardTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                               snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    Card& c = card(io);
    if (capturing(io)) {
        for (snd_pcm_uframes_t i = 0; i < size; ++i) {
            const int16_t v = c.tone.at(c.base + c.written + i, io->rate);
            for (unsigned ch = 0; ch < io->channels; ++ch) {
                const snd_pcm_channel_area_t& a = areas[ch];
                char* p = static_cast<char*>(a.addr) + (a.first + a.step * (offset + i)) / 8;
                std::memcpy(p, &v, sizeof v);
            }
        }
        c.written += size;
        return snd_pcm_sframes_t(size);
    }
    const auto* data =
        static_cast<const char*>(areas->addr) + (areas->first + areas->step * offset) / 8;
    const off_t at = off_t((c.base + c.written) * c.frameBytes);
    if (pwrite(c.file, data, size * c.frameBytes, at) < 0) return -errno;
    c.written += size;
    return snd_pcm_sframes_t(size);
}

// Played: what was written and not yet heard. Captured: what was heard and not yet read.
int cardDelay(snd_pcm_ioplug_t* io, snd_pcm_sframes_t* delay) {
    Card& c = card(io);
    const uint64_t elapsed = running(io) ? elapsedFrames(c) : 0;
    const uint64_t ahead = capturing(io) ? elapsed - std::min(elapsed, c.written)
                                         : c.written - std::min(elapsed, c.written);
    *delay = snd_pcm_sframes_t(ahead);
    return 0;
}

int cardPollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int,
                    unsigned short* revents) {
    uint64_t ticks = 0;
    if (pfd[0].revents & POLLIN) (void)!read(card(io).timer, &ticks, sizeof ticks);
    const unsigned short ready = capturing(io) ? POLLIN : POLLOUT;
    *revents = (pfd[0].revents & POLLIN) ? ready : 0;
    return 0;
}

// A card that has played says so when it closes, in "<file>.closed".
int cardClose(snd_pcm_ioplug_t* io) {
    Card* c = &card(io);
    close(c->timer);
    if (c->file >= 0) close(c->file);
    if (c->firstStart >= 0 && !capturing(io)) {
        const std::string closed = c->path + ".closed";
        if (FILE* f = std::fopen(closed.c_str(), "w")) std::fclose(f);
    }
    delete c;
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t cb{};
    cb.start = cardStart;
    cb.stop = cardStop;
    cb.pointer = cardPointer;
    cb.transfer = cardTransfer;
    cb.close = cardClose;
    cb.prepare = cardPrepare;
    cb.poll_revents = cardPollRevents;
    cb.delay = cardDelay;
    return cb;
}();

// The capture reads through ALSA's own transfer only: ALSA hands a mapped capture buffer to the
// card again and again until the reader takes it, which would play the tone on too fast.
int constrain(snd_pcm_ioplug_t* io) {
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED,
                                          SND_PCM_ACCESS_MMAP_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
    const unsigned accesses = capturing(io) ? 1 : 2;
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, accesses, access);
    if (err >= 0) err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000);
    // Periods of about 5 to 50 ms and a buffer of up to a quarter second, as a sound card has.
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 128, 16384);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 16);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 1024, 48000);
    return err;
}

// `tone { hz .. level .. from .. seconds .. }`; each field is optional.
int readTone(snd_config_t* conf, Tone& tone) {
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        double v = 0;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (snd_config_get_ireal(n, &v) < 0) {
            SNDERR("tone.%s is not a number", id);
            return -EINVAL;
        }
        if (!std::strcmp(id, "hz"))
            tone.hz = v;
        else if (!std::strcmp(id, "level"))
            tone.level = v;
        else if (!std::strcmp(id, "from"))
            tone.from = v;
        else if (!std::strcmp(id, "seconds"))
            tone.seconds = v;
        else {
            SNDERR("Unknown field tone.%s", id);
            return -EINVAL;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(kestrin_test_card) {
    (void)root;
    const char* path = nullptr;
    Tone tone;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (!std::strcmp(id, "comment") || !std::strcmp(id, "type") || !std::strcmp(id, "hint"))
            continue;
        if (!std::strcmp(id, "file") && snd_config_get_string(n, &path) >= 0) continue;
        if (!std::strcmp(id, "tone") && snd_config_get_type(n) == SND_CONFIG_TYPE_COMPOUND) {
            if (const int err = readTone(n, tone); err < 0) return err;
            continue;
        }
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }
    if (!path) return -EINVAL;

    auto* c = new Card;
    c->path = path;
    c->tone = tone;
    if (stream == SND_PCM_STREAM_PLAYBACK)
        c->file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    c->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if ((stream == SND_PCM_STREAM_PLAYBACK && c->file < 0) || c->timer < 0) {
        const int err = -errno;
        if (c->file >= 0) close(c->file);
        if (c->timer >= 0) close(c->timer);
        delete c;
        return err;
    }
    c->io.version = SND_PCM_IOPLUG_VERSION;
    c->io.name = "Kestrin test card";
    c->io.flags = SND_PCM_IOPLUG_FLAG_MONOTONIC;
    c->io.poll_fd = c->timer;
    c->io.poll_events = POLLIN;
    c->io.mmap_rw = 0;
    c->io.callback = &callbacks;
    c->io.private_data = c;
    int err = snd_pcm_ioplug_create(&c->io, name, stream, mode);
    if (err < 0) {
        close(c->timer);
        if (c->file >= 0) close(c->file);
        delete c;
        return err;
    }
    err = constrain(&c->io);
    if (err < 0) {
        snd_pcm_ioplug_delete(&c->io);  // closes the card
        return err;
    }
    *pcmp = c->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(kestrin_test_card)

}  // extern "C"
