#include "platform/sound/pulse/PulseStreams.h"

#include <QCoreApplication>

#include <pulse/rtclock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/Error.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PulseStreams)
};
}  // namespace

namespace {

using namespace std::chrono_literals;

// How far ahead of the sink the server holds a playback: the server's own default, as paplay
// asks. The sound is in memory, and what the server holds plays on however late this process
// gets to run on a busy machine. It also sets the latency the stream asks of the sink, and when
// a sound starts the server rewrites no more of what the sink has mixed ahead than that latency:
// a stream asking for less than the sink runs at is heard only after the rest of the sink's
// buffer, up to seconds of silence at a sink's default latency.
constexpr pa_usec_t kAhead = 2000 * PA_USEC_PER_MSEC;
// How much of a sound held whole must have played before the server asks for more. Left to the
// server it is 20 ms at kAhead, so that this process and the server both wake 50 times a second
// for pieces of a sound that is all in memory. The server asks the sink for a latency of what it
// holds less two pieces, so a held sound asks it to hold two pieces more than kAhead: the sink's
// latency stays kAhead, and a new sound is heard at once (see kAhead). A live source holds
// little (see kLive) and keeps the server's pieces.
constexpr pa_usec_t kPiece = 250 * PA_USEC_PER_MSEC;
// What a live source's stream (sound passed straight through, as a caller heard while speaking)
// lets the server hold, the sink's latency included: what the caller says is heard this much
// later at most. The stream asks the sink to run at it (PA_STREAM_ADJUST_LATENCY) while it plays;
// at kAhead the server would fill two seconds of the source's silence at once and the caller would
// be heard that late. At a fifth of a second what comes in is heard less than a tenth of a
// second later (PulseAudio and PipeWire alike); asking less gains little a listener notices and
// leaves this process less time to be late on a busy machine before the stream runs dry.
constexpr pa_usec_t kLive = 200 * PA_USEC_PER_MSEC;
// A Stream dropped no further than this before its sound's end has been heard lets the end play
// on, as a sound card plays out what it holds, so that dropping it right at the end cuts nothing
// off; dropped earlier, the sound stops at once.
constexpr pa_usec_t kPlayOut = 600 * PA_USEC_PER_MSEC;
// How soon the main loop looks again whether a sound's end has been heard, at the least.
constexpr pa_usec_t kLookAgain = 10 * PA_USEC_PER_MSEC;
// The pieces a capture arrives in: small enough that stopping loses little, large enough that
// the process wakes seldom. The server keeps what the process is late to take (seconds of it).
constexpr pa_usec_t kCapturePiece = 50 * PA_USEC_PER_MSEC;
constexpr auto kOpen = 5s;

// Waits for a new stream to be ready; throws with the server's reason when it is not.
void waitReady(PulseContext& c, pa_stream* s, const QString& label, const char* verb) {
    const bool settled =
        c.wait([s] { return pa_stream_get_state(s) != PA_STREAM_CREATING; }, kOpen);
    if (settled && pa_stream_get_state(s) == PA_STREAM_READY) return;
    throw Error(Text::tr("The sound device \"%1\" cannot %2 (%3).")
                    .arg(label, Text::tr(verb),
                         settled ? c.lastError() : Text::tr("the sound server did not answer")));
}

void dropStream(pa_stream*& s) {
    if (!s) return;
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_read_callback(s, nullptr, nullptr);
    if (pa_stream_get_state(s) == PA_STREAM_READY || pa_stream_get_state(s) == PA_STREAM_CREATING)
        pa_stream_disconnect(s);
    pa_stream_unref(s);
    s = nullptr;
}

// What the main loop reaches of a playback. Everything but the atomics is touched only with the
// context's lock held (in callbacks, or by the GUI thread inside a Lock).
struct Playback {
    PulseContext* context = nullptr;  // outlives it: held by its Stream, or holding it as an orphan
    std::shared_ptr<PlaybackSource> source;
    pa_stream* stream = nullptr;
    size_t frameBytes = 0;
    bool handedOver = false;  // the source has been read to its end
    bool orphaned = false;    // its Stream is gone; the context holds it until the end is heard
    uint64_t written = 0;     // bytes of the sound handed to the server, not the silence after it
    pa_usec_t end = 0;        // the stream time of its last sample, once handed over
    pa_time_event* look = nullptr;  // the next look at whether the end has been heard
    std::atomic<bool> playedOut{false};
    std::atomic<bool> broken{false};

    // Lock held.
    ~Playback() {
        if (look) context->api()->time_free(look);
        dropStream(stream);
    }

    static void state(pa_stream* s, void* user) {
        auto* p = static_cast<Playback*>(user);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
            p->broken.store(true);
            p->finish();
        }
        p->context->signal();
    }

    // Fills what the server asks for; one piece of server memory holds at most 64 KiB, so a
    // large request takes several. After the sound's end comes silence until the end has been
    // heard: a stream that runs dry stops its time at its last sample while the sink's latency
    // still counts the sink's whole buffer, so its time would reach the end only once that
    // buffer had played (and a drain, likewise, ends only then).
    static void write(pa_stream* s, size_t bytes, void* user) {
        auto* p = static_cast<Playback*>(user);
        while (bytes >= p->frameBytes) {
            void* buffer = nullptr;
            size_t size = bytes;
            if (pa_stream_begin_write(s, &buffer, &size) < 0 || !buffer) return;
            const size_t frames = std::min(size, bytes) / p->frameBytes;
            if (frames == 0) {
                pa_stream_cancel_write(s);
                return;
            }
            const size_t got =
                p->handedOver ? 0 : p->source->read(static_cast<int16_t*>(buffer), frames);
            if (got < frames)
                std::memset(static_cast<char*>(buffer) + got * p->frameBytes, 0,
                            (frames - got) * p->frameBytes);
            if (pa_stream_write(s, buffer, frames * p->frameBytes, nullptr, 0, PA_SEEK_RELATIVE) <
                0)
                return;
            p->written += got * p->frameBytes;
            bytes -= frames * p->frameBytes;
            if (got < frames && !p->handedOver) {
                p->handedOver = true;
                p->end = pa_bytes_to_usec(p->written, pa_stream_get_sample_spec(s));
                p->watchEnd();
            }
        }
    }

    // Looks again once the stream's time should have reached the end. Lock held.
    void watchEnd() {
        pa_usec_t now = 0;
        const pa_usec_t left = pa_stream_get_time(stream, &now) == 0 && now < end ? end - now : 0;
        const pa_usec_t at = pa_rtclock_now() + std::max(left, kLookAgain);
        if (look)
            pa_context_rttime_restart(context->context(), look, at);
        else
            look = pa_context_rttime_new(context->context(), at, &Playback::lookAgain, this);
        if (!look) finish();
    }

    // Once the end has been heard, the stream goes: nothing of the sound is left to play, and the
    // silence after it would keep the sink awake.
    static void lookAgain(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
        auto* p = static_cast<Playback*>(user);
        if (!p->heard()) {
            p->watchEnd();
            return;
        }
        if (!p->orphaned) dropStream(p->stream);
        p->finish();
    }

    // Whether the last sample has been heard: the stream's time, which the server's timing
    // reports and the client interpolates, has reached it. Lock held.
    bool heard() const {
        pa_usec_t now = 0;
        return handedOver && stream && pa_stream_get_time(stream, &now) == 0 && now >= end;
    }

    // Whether no more than kPlayOut of the sound is left to be heard. Lock held.
    bool nearEnd() const {
        pa_usec_t now = 0;
        if (pa_stream_get_time(stream, &now) != 0) now = 0;
        return handedOver && end <= now + kPlayOut;
    }

    // The frames of the sound played so far, by the stream's time; none before the server's
    // first timing report, which comes a moment after the start. Lock held.
    std::optional<uint64_t> heardFrames() const {
        const uint64_t sound = written / frameBytes;
        if (playedOut.load() || !stream) return sound;
        pa_usec_t now = 0;
        if (pa_stream_get_time(stream, &now) != 0) now = 0;
        return std::min<uint64_t>(sound,
                                  now * pa_stream_get_sample_spec(stream)->rate / PA_USEC_PER_SEC);
    }

    // The end: heard, failed, or the server gone. An orphan is let go; this may destroy it.
    void finish() {
        playedOut.store(true);
        context->signal();
        if (orphaned) context->release(this);
    }
};

class PulsePlaybackStream final : public Stream {
  public:
    PulsePlaybackStream(std::shared_ptr<PulseContext> context, std::shared_ptr<Playback> p)
        : context_(std::move(context)), p_(std::move(p)) {}

    // A sound whose end is near plays out on its own; anything else stops at once.
    ~PulsePlaybackStream() override {
        PulseContext::Lock lock(*context_);
        if (!p_->playedOut.load() && p_->stream && p_->nearEnd()) {
            p_->orphaned = true;
            void* key = p_.get();
            context_->adopt(std::move(p_), key);
        } else {
            p_.reset();
        }
    }

    bool playedOut() const override {
        if (p_->playedOut.load()) return true;
        PulseContext::Lock lock(*context_);
        return p_->heard();
    }
    bool broken() const override { return p_->broken.load(); }
    std::optional<uint64_t> framesHeard() const override {
        PulseContext::Lock lock(*context_);
        return p_->heardFrames();
    }

  private:
    std::shared_ptr<PulseContext> context_;
    std::shared_ptr<Playback> p_;
};

struct Capture {
    PulseContext* context = nullptr;  // held by its Stream
    std::shared_ptr<CaptureSink> sink;
    pa_stream* stream = nullptr;
    std::vector<int16_t> silence;

    ~Capture() { dropStream(stream); }

    static void state(pa_stream*, void* user) { static_cast<Capture*>(user)->context->signal(); }

    static void read(pa_stream* s, size_t, void* user) {
        auto* c = static_cast<Capture*>(user);
        while (pa_stream_readable_size(s) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
            const size_t count = bytes / sizeof(int16_t);
            if (data) {
                c->sink->write(static_cast<const int16_t*>(data), count);
            } else {
                // A hole the server reports in the capture: kept as silence, so the time stays.
                if (c->silence.size() < count) c->silence.assign(count, 0);
                c->sink->write(c->silence.data(), count);
            }
            pa_stream_drop(s);
        }
    }
};

class PulseCaptureStream final : public Stream {
  public:
    PulseCaptureStream(std::shared_ptr<PulseContext> context, std::unique_ptr<Capture> c)
        : context_(std::move(context)), c_(std::move(c)) {}
    ~PulseCaptureStream() override {
        PulseContext::Lock lock(*context_);
        c_.reset();
    }

  private:
    std::shared_ptr<PulseContext> context_;
    std::unique_ptr<Capture> c_;
};

pa_channel_map channelMap(int channels) {
    pa_channel_map map;
    if (!pa_channel_map_init_auto(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_WAVEEX))
        pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_AUX);
    return map;
}

}  // namespace

std::unique_ptr<Stream> startPulsePlayback(std::shared_ptr<PulseContext> context,
                                           const QString& device, const QString& label,
                                           std::shared_ptr<PlaybackSource> source) {
    pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<uint32_t>(std::max(source->sampleRate(), 0)),
                          static_cast<uint8_t>(std::clamp(source->channels(), 0, 255))};
    if (!pa_sample_spec_valid(&format) || source->channels() > static_cast<int>(PA_CHANNELS_MAX))
        throw Error(Text::tr("The sound device \"%1\" cannot play %2 Hz with %3 channel(s).")
                        .arg(label)
                        .arg(source->sampleRate())
                        .arg(source->channels()));
    // The lock first: on a failure below, the half-made stream goes while it is still held.
    PulseContext::Lock lock(*context);
    auto p = std::make_shared<Playback>();
    p->context = context.get();
    p->source = std::move(source);
    p->frameBytes = pa_frame_size(&format);
    if (!context->ready())
        throw Error(Text::tr("The sound device \"%1\" cannot play (%2).")
                        .arg(label, Text::tr("the sound server has gone")));
    const pa_channel_map map = channelMap(format.channels);
    p->stream = pa_stream_new(context->context(), "Kestrin", &format, &map);
    if (!p->stream)
        throw Error(
            Text::tr("The sound device \"%1\" cannot play (%2).").arg(label, context->lastError()));
    pa_stream_set_state_callback(p->stream, &Playback::state, p.get());
    pa_stream_set_write_callback(p->stream, &Playback::write, p.get());
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    const bool held = !p->source->live();
    attr.tlength =
        static_cast<uint32_t>(pa_usec_to_bytes(held ? kAhead + 2 * kPiece : kLive, &format));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq =
        held ? static_cast<uint32_t>(pa_usec_to_bytes(kPiece, &format)) : static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const QByteArray name = device.toUtf8();
    // Timing kept current while it plays, so that its end is known when heard; a live source's
    // latency is all it may lag by, the sink's own included.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                       (held ? PA_STREAM_NOFLAGS : PA_STREAM_ADJUST_LATENCY));
    if (pa_stream_connect_playback(p->stream, device.isEmpty() ? nullptr : name.constData(), &attr,
                                   flags, nullptr, nullptr) < 0)
        throw Error(
            Text::tr("The sound device \"%1\" cannot play (%2).").arg(label, context->lastError()));
    waitReady(*context, p->stream, label,
              QT_TRANSLATE_NOOP("platform::sound::PulseStreams", "play"));
    return std::make_unique<PulsePlaybackStream>(std::move(context), std::move(p));
}

std::unique_ptr<Stream> startPulseCapture(std::shared_ptr<PulseContext> context,
                                          const QString& device, const QString& label,
                                          std::shared_ptr<CaptureSink> sink) {
    const pa_sample_spec format{PA_SAMPLE_S16NE, 8000, 1};
    PulseContext::Lock lock(*context);
    auto c = std::make_unique<Capture>();
    c->context = context.get();
    c->sink = std::move(sink);
    if (!context->ready())
        throw Error(Text::tr("The sound device \"%1\" cannot record (%2).")
                        .arg(label, Text::tr("the sound server has gone")));
    c->stream = pa_stream_new(context->context(), "Kestrin", &format, nullptr);
    if (!c->stream)
        throw Error(Text::tr("The sound device \"%1\" cannot record (%2).")
                        .arg(label, context->lastError()));
    pa_stream_set_state_callback(c->stream, &Capture::state, c.get());
    pa_stream_set_read_callback(c->stream, &Capture::read, c.get());
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kCapturePiece, &format));
    const QByteArray name = device.toUtf8();
    if (pa_stream_connect_record(c->stream, device.isEmpty() ? nullptr : name.constData(), &attr,
                                 PA_STREAM_ADJUST_LATENCY) < 0)
        throw Error(Text::tr("The sound device \"%1\" cannot record (%2).")
                        .arg(label, context->lastError()));
    waitReady(*context, c->stream, label,
              QT_TRANSLATE_NOOP("platform::sound::PulseStreams", "record"));
    return std::make_unique<PulseCaptureStream>(std::move(context), std::move(c));
}

}  // namespace platform::sound
