// A sound card for ALSA made of a clock and a file, for the tests of the PortAudio backend on a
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
//   pcm_type.kestrin_test_card { lib "<this module>" }
//   pcm.card { type kestrin_test_card file "/path/heard.raw" }

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr long kTickNs = 5'000'000;  // how often the card wakes its writer

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Card {
    snd_pcm_ioplug_t io{};
    std::string path;
    int file = -1;
    int timer = -1;
    int64_t firstStart = -1;  // ns; the file's frame 0
    int64_t start = 0;        // ns; this run's start
    uint64_t base = 0;        // the file's frame where this run's first frame goes
    uint64_t written = 0;     // frames written since the last prepare
    size_t frameBytes = 0;
};

Card& card(snd_pcm_ioplug_t* io) {
    return *static_cast<Card*>(io->private_data);
}

uint64_t elapsedFrames(const Card& c) {
    return uint64_t(nowNs() - c.start) * c.io.rate / 1'000'000'000;
}

// Playing on, also while ALSA drains what the writer has left.
bool running(const snd_pcm_ioplug_t* io) {
    return io->state == SND_PCM_STATE_RUNNING || io->state == SND_PCM_STATE_DRAINING;
}

int cardStart(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    c.start = nowNs();
    if (c.firstStart < 0) {
        c.firstStart = c.start;
        const std::string clock = c.path + ".clock";
        if (FILE* f = std::fopen(clock.c_str(), "w")) {
            std::fprintf(f, "%u %u %lld\n", io->rate, io->channels,
                         static_cast<long long>(c.firstStart));
            std::fclose(f);
        }
    }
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
    const uint64_t played = std::min(elapsedFrames(c), c.written);
    if (ftruncate(c.file, off_t((c.base + played) * c.frameBytes)) < 0) return -errno;
    c.written = played;
    return 0;
}

int cardPrepare(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    c.frameBytes = size_t(snd_pcm_format_physical_width(io->format) / 8) * io->channels;
    // After an underrun the time that passed plays as silence.
    if (c.firstStart >= 0) {
        const uint64_t now = uint64_t(nowNs() - c.firstStart) * io->rate / 1'000'000'000;
        c.base = std::max(c.base + c.written, now);
    }
    c.written = 0;
    return 0;
}

snd_pcm_sframes_t cardPointer(snd_pcm_ioplug_t* io) {
    Card& c = card(io);
    if (!running(io)) return 0;
    const uint64_t played = elapsedFrames(c);
    if (played > c.written) return -EPIPE;
    return snd_pcm_sframes_t(played % io->buffer_size);
}

snd_pcm_sframes_t cardTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                               snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    Card& c = card(io);
    const auto* data =
        static_cast<const char*>(areas->addr) + (areas->first + areas->step * offset) / 8;
    const off_t at = off_t((c.base + c.written) * c.frameBytes);
    if (pwrite(c.file, data, size * c.frameBytes, at) < 0) return -errno;
    c.written += size;
    return snd_pcm_sframes_t(size);
}

int cardDelay(snd_pcm_ioplug_t* io, snd_pcm_sframes_t* delay) {
    Card& c = card(io);
    const uint64_t played = running(io) ? elapsedFrames(c) : 0;
    *delay = played < c.written ? snd_pcm_sframes_t(c.written - played) : 0;
    return 0;
}

int cardPollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int,
                    unsigned short* revents) {
    uint64_t ticks = 0;
    if (pfd[0].revents & POLLIN) (void)!read(card(io).timer, &ticks, sizeof ticks);
    *revents = (pfd[0].revents & POLLIN) ? POLLOUT : 0;
    return 0;
}

// A card that has played says so when it closes, in "<file>.closed".
int cardClose(snd_pcm_ioplug_t* io) {
    Card* c = &card(io);
    close(c->timer);
    close(c->file);
    if (c->firstStart >= 0) {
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

int constrain(snd_pcm_ioplug_t* io) {
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED,
                                          SND_PCM_ACCESS_MMAP_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, access);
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

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(kestrin_test_card) {
    (void)root;
    const char* path = nullptr;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (!std::strcmp(id, "comment") || !std::strcmp(id, "type") || !std::strcmp(id, "hint"))
            continue;
        if (!std::strcmp(id, "file") && snd_config_get_string(n, &path) >= 0) continue;
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }
    if (!path || stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;

    auto* c = new Card;
    c->path = path;
    c->file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    c->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (c->file < 0 || c->timer < 0) {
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
        close(c->file);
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
