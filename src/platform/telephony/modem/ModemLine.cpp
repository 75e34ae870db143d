/*
 * Joins the GUI thread to the thread that talks to the modem. start() makes that thread, which
 * runs a ModemWorker until stop() sets a flag and wakes it. Requests go in through run(), which
 * queues a closure, writes the wake-up descriptor and blocks for the result; takeWork() hands them
 * out on the other side. Verdicts, the current call and events come back through setVerdict,
 * setCall and raise. mutex_ guards the set-up state, its reason, the call and the queue, while the
 * sink and the flags are atomics.
 */
#include "platform/telephony/modem/ModemLine.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDebug>
#include <future>

#include "platform/Error.h"
#include "platform/telephony/NotInService.h"
#include "platform/telephony/modem/ModemCall.h"
#include "platform/telephony/modem/ModemWorker.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemLine)
};

class ModemTerminals : public ITTerminalSupport {};
class ModemCapabilities : public ITAddressCapabilities {
  public:
    std::shared_ptr<ITTerminalSupport> QueryTerminalSupport() override {
        return std::make_shared<ModemTerminals>();
    }
};

// Long enough for the slowest exchange a request makes (ending the audio, then ATH, each with
// its own deadline).
constexpr auto kRequestWait = std::chrono::seconds(15);
}  // namespace

ModemLine::ModemLine(ModemLineConfig config, uint32_t index,
                     std::shared_ptr<sound::LineChannel> channel)
    : config_(std::move(config)), index_(index), channel_(std::move(channel)) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw Error(Text::tr("The modem line cannot make its wake-up event."));
}

ModemLine::~ModemLine() {
    stop();
    ::close(wakeFd_);
}

std::shared_ptr<ITCollection<ITCallInfo>> ModemLine::Calls() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ITCallInfo>> list;
    if (call_) list.push_back(call_);
    return std::make_shared<ITCollection<ITCallInfo>>(std::move(list));
}

std::shared_ptr<ITAddressCapabilities> ModemLine::QueryAddressCapabilities() {
    return std::make_shared<ModemCapabilities>();
}

ADDRESS_STATE ModemLine::State() {
    std::lock_guard lock(mutex_);
    return setup_ == Setup::Ready ? AS_INSERVICE : AS_OUTOFSERVICE;
}

QString ModemLine::OutOfServiceReason() {
    std::lock_guard lock(mutex_);
    if (setup_ == Setup::Probing) return Text::tr("setting up the modem");
    return reason_;
}

void ModemLine::setNotificationsRegistered(bool registered) {
    if (!registered) {
        notifications_ = false;
        return;
    }
    std::unique_lock lock(mutex_);
    // Each step of the set-up has its own deadline; two tries of the slowest are waited for.
    const auto wait = std::chrono::milliseconds(config_.answerTimeoutMs) * 24;
    // With the default 2000 ms this waits up to 48 s. The wait gives mutex_ up meanwhile, so
    // setVerdict can store the result.
    changed_.wait_for(lock, wait, [this] { return setup_ != Setup::Probing; });
    // Thrown before notifications_ is set, so a refusal does not register the line; the two cases
    // below come after it, so the line accepts calls once it works.
    if (setup_ == Setup::Refused) throw Error(reason_);
    notifications_ = true;
    if (setup_ == Setup::Probing)
        throw NotInService(Text::tr("The modem line \"%1\" is not ready: %2")
                               .arg(config_.name, Text::tr("the modem is still being set up")));
    if (setup_ == Setup::OutOfService)
        throw NotInService(
            Text::tr("The modem line \"%1\" is not ready: %2").arg(config_.name, reason_));
}

uint32_t ModemLine::waveDeviceId(const QString& deviceClass) {
    const QString c = deviceClass.toLower();
    if (c == QLatin1String("wave/in") || c == QLatin1String("wave/out")) return index_;
    throw Error(Text::tr("The line has no device of the class %1.").arg(deviceClass));
}

void ModemLine::start(EventSink* sink) {
    if (thread_.joinable()) return;
    sink_ = sink;
    stopping_ = false;
    {
        std::lock_guard lock(mutex_);
        // Set before the thread exists, so that a registration right after start() waits for this
        // run's verdict, not an earlier one.
        setup_ = Setup::Probing;
        reason_.clear();
    }
    thread_ = std::thread([this] {
        // Named, as the SIP line's threads are, for top -H and the benchmarks.
        pthread_setname_np(pthread_self(), "kestrin-modem");
        ModemWorker(*this).run();
    });
}

void ModemLine::stop() {
    if (!thread_.joinable()) return;
    // The flag is set first, so the woken thread sees it. The eventfd keeps its count until read,
    // so a wake-up sent before the thread waits is not lost.
    stopping_ = true;
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // Joined before the sink is dropped: events of the call's end still reach it.
    thread_.join();
    notifications_ = false;
    sink_ = nullptr;
    std::lock_guard lock(mutex_);
    // Work that came too late to run fails rather than waits.
    work_.clear();
}

void ModemLine::run(std::function<void(ModemWorker&)> work) {
    // Shared, because the work may finish after run() has given up, and because std::function
    // needs a closure that can be copied.
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    {
        std::lock_guard lock(mutex_);
        // Checked under mutex_, which stop() also takes to empty the queue, so nothing is queued
        // after that.
        if (!thread_.joinable() || stopping_) throw Error(Text::tr("The call is already gone."));
        work_.push_back([done, work = std::move(work)]() mutable {
            // Runs on the line's thread, which hands itself in through the thread-local below.
            try {
                work(ModemWorker::current());
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        });
    }
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // Giving up does not withdraw the work, which may still run later, so it must own what it
    // captures. On the line's own thread this wait could not succeed.
    if (result.wait_for(kRequestWait) != std::future_status::ready)
        throw Error(Text::tr("The modem does not answer."));
    result.get();
}

// Hands the work out to be run without mutex_, which the work may need itself, for setCall say. An
// empty function means there is none.
std::function<void()> ModemLine::takeWork() {
    std::lock_guard lock(mutex_);
    if (work_.empty()) return {};
    auto w = std::move(work_.front());
    work_.pop_front();
    return w;
}

void ModemLine::raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event) {
    if (EventSink* s = sink_.load()) s->raise(kind, std::move(event), shared_from_this());
}

bool ModemLine::screens() {
    EventSink* s = sink_.load();
    return s && s->screens();
}

bool ModemLine::blocks(const QString& number) {
    EventSink* s = sink_.load();
    return s && s->blocks(number);
}

void ModemLine::refused(const QString& name, const QString& number, RefusedCall::Reason reason) {
    if (EventSink* s = sink_.load()) s->refused({AddressName(), name, number, reason});
}

// The line and its call hold each other; passing null at the end of the call breaks that ring.
void ModemLine::setCall(std::shared_ptr<ModemCall> call) {
    std::shared_ptr<ModemCall> last;  // released outside the lock
    std::lock_guard lock(mutex_);
    last = std::exchange(call_, std::move(call));
}

void ModemLine::setVerdict(bool refused, const QString& reason) {
    bool changed;
    {
        std::lock_guard lock(mutex_);
        const Setup s =
            refused ? Setup::Refused : (reason.isEmpty() ? Setup::Ready : Setup::OutOfService);
        // A retry that fails for the same reason neither logs nor raises again.
        changed = s != setup_ || reason != reason_;
        setup_ = s;
        reason_ = reason;
    }
    changed_.notify_all();
    if (!changed) return;
    if (reason.isEmpty())
        qInfo().noquote() << QStringLiteral("The modem line \"%1\" is ready.").arg(config_.name);
    else
        qWarning().noquote() << reason;
    // Raised without mutex_, since a handler may ask State(), which locks it.
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_STATE, shared_from_this()));
}

}  // namespace platform::telephony::modem
