/*
 * Runs a libpulse connection on its own thread and turns asynchronous requests into blocking
 * calls. A caller takes the lock, starts a request and sleeps in wait(); the callback stores its
 * result in the caller's stack frame and signals. Since both sides touch that state only under the
 * loop's lock, it needs no atomics. The context also keeps finished-with playback streams alive
 * until their end is heard.
 */
#include "platform/sound/pulse/PulseContext.h"

#include <QCoreApplication>

#include <pulse/rtclock.h>

#include <algorithm>

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PulseContext)
};
}  // namespace

namespace {

// Upper bound for each single query; the calling thread is blocked meanwhile.
constexpr auto kAnswer = std::chrono::seconds(5);  // for a server that is up, a round trip

// Lives on the stack of wait(), which frees the time event before returning, so the callback never
// sees a dead frame.
struct Timer {
    bool fired = false;
    PulseContext* context = nullptr;
};

void timerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
    auto* t = static_cast<Timer*>(user);
    t->fired = true;
    t->context->signal();
}

}  // namespace

// A failure leaves a null member instead of throwing; connect() checks for both.
PulseContext::PulseContext() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_) {
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kestrin");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "kestrin");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "kestrin");
        context_ =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Kestrin", props);
        // The context took its own copy of the properties.
        pa_proplist_free(props);
    }
}

// Order matters: adopted streams go first, while the lock is held and their context still exists.
// The state callback is removed before disconnecting, which would otherwise call into this
// half-destroyed object. The lock is released before the stop, which joins a thread that needs
// that lock to finish. Only then are context and loop freed.
PulseContext::~PulseContext() {
    if (loop_) {
        pa_threaded_mainloop_lock(loop_);
        adopted_.clear();  // their streams disconnect in their own destructors
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
    }
    if (context_) pa_context_unref(context_);
    if (loop_) pa_threaded_mainloop_free(loop_);
}

std::shared_ptr<PulseContext> PulseContext::connect(std::chrono::milliseconds timeout,
                                                    QString* why) {
    // Plain new, because make_shared cannot reach the private constructor.
    std::shared_ptr<PulseContext> c(new PulseContext);
    auto fail = [&](const QString& text) -> std::shared_ptr<PulseContext> {
        if (why) *why = text;
        return nullptr;
    };
    if (!c->loop_ || !c->context_) return fail(Text::tr("libpulse could not start"));
    pa_context_set_state_callback(
        c->context_, [](pa_context*, void* user) { static_cast<PulseContext*>(user)->signal(); },
        c.get());
    // No lock is needed yet: the loop's thread starts only below.
    if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(c->lastError());
    if (pa_threaded_mainloop_start(c->loop_) < 0)
        return fail(Text::tr("libpulse could not start its thread"));
    // Declared after c, so on a failing return it unlocks before c's destructor takes the lock and
    // stops the loop.
    Lock lock(*c);
    // The condition also holds when the connection has failed, which separates a refusal (up but
    // not ready, reported with libpulse's error) from silence (not up, the timeout text).
    const bool up = c->wait(
        [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(c->context_)) || c->ready(); },
        timeout);
    if (!up || !c->ready())
        return fail(up ? c->lastError() : Text::tr("the sound server did not answer"));
    return c;
}

// Waking proves nothing, since one signal wakes every waiter, so the condition is tested again
// each time. No signal is lost between test and sleep, because the lock is let go only inside the
// sleep. The timer makes the timeout a signal too: 5 s becomes 5000 ms, then 5,000,000 µs from
// now.
bool PulseContext::wait(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done()) return true;
    Timer timer;
    timer.context = this;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    pa_time_event* event = pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC,
        timerFired, &timer);
    bool held = done();
    while (!held && !timer.fired && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        pa_threaded_mainloop_wait(loop_);
        held = done();
    }
    if (event) api->time_free(event);
    return held;
}

QString PulseContext::lastError() const {
    return QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
}

namespace {

// Sits on the stack of sinks() or sources(); the callback reaches it through a raw pointer.
struct Listing {
    PulseContext* context;
    std::vector<PulseContext::Device> devices;
    bool done = false;
};

// Called once per device with eol zero, then a last time with eol nonzero and no info. A negative
// eol means an error and ends the listing as well.
template <class Info>
void listed(pa_context*, const Info* info, int eol, void* user) {
    auto* l = static_cast<Listing*>(user);
    if (eol) {
        l->done = true;
        l->context->signal();
        return;
    }
    l->devices.push_back({QString::fromUtf8(info->name),
                          QString::fromUtf8(info->description ? info->description : info->name)});
}

}  // namespace

std::vector<PulseContext::Device> PulseContext::sinks() {
    Lock lock(*this);
    Listing l{this, {}};
    if (!ready()) return {};
    pa_operation* op = pa_context_get_sink_info_list(context_, &listed<pa_sink_info>, &l);
    if (!op) return {};
    const bool done = wait([&] { return l.done; }, kAnswer);
    // Without the cancel, a late answer would write into l after this function has returned.
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    // A list cut short by a timeout or a broken connection is discarded, not returned in part.
    return done ? l.devices : std::vector<Device>{};
}

// Works as sinks() does, without filtering: whatever the server calls a source is listed, monitors
// of sinks included.
std::vector<PulseContext::Device> PulseContext::sources() {
    Lock lock(*this);
    Listing l{this, {}};
    if (!ready()) return {};
    pa_operation* op = pa_context_get_source_info_list(context_, &listed<pa_source_info>, &l);
    if (!op) return {};
    const bool done = wait([&] { return l.done; }, kAnswer);
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done ? l.devices : std::vector<Device>{};
}

PulseContext::Defaults PulseContext::defaults() {
    struct Query {
        PulseContext* context;
        Defaults names;
        bool done = false;
    } q{this, {}};
    Lock lock(*this);
    if (!ready()) return {};
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* q = static_cast<Query*>(user);
            // Null when the query failed; the names then stay empty, but the waiter is still
            // woken.
            if (info) {
                if (info->default_sink_name)
                    q->names.sink = QString::fromUtf8(info->default_sink_name);
                if (info->default_source_name)
                    q->names.source = QString::fromUtf8(info->default_source_name);
            }
            q->done = true;
            q->context->signal();
        },
        &q);
    if (!op) return {};
    const bool done = wait([&] { return q.done; }, kAnswer);
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    // Needs no check of done: names and done are set in the same callback, so after a timeout both
    // names are still empty.
    return q.names;
}

void PulseContext::adopt(std::shared_ptr<void> keep, void* key) {
    adopted_.emplace_back(key, std::move(keep));
}

// An unknown key is ignored. The released object dies when this function returns, so a caller that
// is itself the kept object must not touch its members afterwards.
void PulseContext::release(void* key) {
    // Moved out first: the destructor of what is released may not run while the list changes.
    std::shared_ptr<void> gone;
    auto it = std::find_if(adopted_.begin(), adopted_.end(),
                           [key](const auto& e) { return e.first == key; });
    if (it == adopted_.end()) return;
    gone = std::move(it->second);
    adopted_.erase(it);
}

}  // namespace platform::sound
