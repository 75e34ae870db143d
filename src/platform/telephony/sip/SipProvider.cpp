#include "platform/telephony/sip/SipProvider.h"

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>

#include "platform/Error.h"
#include "platform/desktop/Keyring.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/line/LineAudioBackend.h"
#include "platform/sound/line/LineChannel.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/LineAgent.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipLoop.h"
#include "platform/telephony/sip/SipProviderImpl.h"

namespace platform::telephony {

std::shared_ptr<Provider> makeSipProvider(platform::sound::SoundService& sound, QString* problem) {
    auto file = sip::loadLines();
    if (problem) *problem = file.problemText();
    return std::make_shared<sip::SipProvider>(sound, std::move(file.lines));
}

}  // namespace platform::telephony

namespace platform::telephony::sip {

namespace {
// How long shutdown waits for BYEs and the unregistering REGISTER to be answered.
constexpr uint64_t kShutdownWaitMs = 1500;
}  // namespace

// The state of one shutdown on the SIP loop: the agents still closing and the timer that stops
// waiting for them.
struct SipProvider::Teardown {
    SipProvider* provider;
    std::function<void()> done;
    size_t pending = 0;
    struct tmr timer {};

    // Called from inside libre's handlers (a sip stack's exit handler), which must not destroy
    // the stack they run in: the agents go on the loop's next turn.
    // Once the loop has been told to end, no timer may stay armed: libre's timers outlive the
    // loop, and the next loop of the process would fire this one after it was freed.
    void finish() {
        if (done) tmr_start(&timer, 0, &Teardown::onFinal, this);
    }
    static void onTimeout(void* arg) { static_cast<Teardown*>(arg)->finish(); }
    static void onFinal(void* arg) {
        auto* self = static_cast<Teardown*>(arg);
        if (!self->done) return;
        auto done = std::exchange(self->done, nullptr);
        // Closing the agents may report more of them finished: finish() is a no-op by now.
        self->provider->agents_.clear();
        self->provider->trials_.clear();
        self->provider->handovers_.clear();
        tmr_cancel(&self->timer);
        done();
    }
};

// One line's agent closing on the SIP loop for a change or a removal, and the line that is to
// listen in its place once it has (or once the wait for the registrar's answers is over).
struct SipProvider::Handover {
    SipProvider* provider;
    std::shared_ptr<SipLoop> loop;
    std::unique_ptr<LineAgent> leaving;
    std::shared_ptr<SipLine> next;  // null: the line is dropped
    struct tmr timer {};
    bool closed = false;

    Handover() { tmr_init(&timer); }
    ~Handover() { tmr_cancel(&timer); }
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    // Also called from inside the leaving agent's stack (its exit handler), which must not be
    // destroyed there: the hand-over ends on the loop's next turn.
    void finish() {
        if (closed) return;
        closed = true;
        tmr_start(&timer, 0, &Handover::onFinal, this);
    }
    static void onTimeout(void* arg) { static_cast<Handover*>(arg)->finish(); }
    static void onFinal(void* arg) {
        auto* self = static_cast<Handover*>(arg);
        self->provider->handedOver(self);
    }
};

namespace {

// On the SIP thread: the line's agent, listening; null when it cannot, and then the line says
// why when the machine asks (the other lines still work).
std::unique_ptr<LineAgent> startAgent(const std::shared_ptr<SipLine>& line,
                                      const std::shared_ptr<SipLoop>& loop) {
    auto agent = std::make_unique<LineAgent>(line, loop);
    try {
        agent->start();
    } catch (const Error& e) {
        qWarning().noquote() << e.description();
        line->setUnavailable(e.description());
        return nullptr;
    }
    return agent;
}

}  // namespace

SipProvider::SipProvider(sound::SoundService& sound, std::vector<LineConfig> lines)
    : sound_(sound), backend_(std::make_shared<sound::LineAudioBackend>()) {
    for (uint32_t i = 0; i < lines.size(); ++i)
        lines_.push_back(std::make_shared<SipLine>(lines[i], i, backend_->addLine(i)));
    sound_.addBackend(backend_);

    auto loop = std::make_shared<SipLoop>();
    try {
        loop->start([this, loop] {
            for (auto& line : lines_)
                if (auto agent = startAgent(line, loop)) agents_.push_back(std::move(agent));
        });
        loop_ = std::move(loop);
    } catch (const Error& e) {
        qWarning().noquote() << e.description();
        loopFailure_ = e.description();
    }
}

SipProvider::~SipProvider() {
    shutdown();
    if (loop_) {
        auto teardown = std::make_shared<Teardown>();
        teardown->provider = this;
        loop_->stop([this, teardown](std::function<void()> done) {
            teardown->done = std::move(done);
            tmr_init(&teardown->timer);
            teardown->pending = agents_.size();
            if (teardown->pending == 0) return teardown->finish();
            tmr_start(&teardown->timer, kShutdownWaitMs, &Teardown::onTimeout, teardown.get());
            for (auto& agent : agents_)
                agent->shutdown([teardown] {
                    if (--teardown->pending == 0) teardown->finish();
                });
        });
        loop_.reset();
    }
    sound_.removeBackend(backend_);
}

void SipProvider::initialize(EventSink& sink) {
    if (!loop_) throw Error(loopFailure_);
    if (initialized_) return;
    sink_ = &sink;
    for (auto& l : lines_) l->attach(&sink);
    loop_->call([this] {
        registering_ = true;
        for (auto& agent : agents_)
            if (!agent->line()->config().passwordInKeyring) agent->startRegistration();
    });
    initialized_ = true;
    for (auto& l : lines_)
        if (l->config().passwordInKeyring) fetchPassword(l);
}

void SipProvider::shutdown() {
    if (!initialized_) return;
    initialized_ = false;
    try {
        loop_->call([this] {
            registering_ = false;
            for (auto& agent : agents_) agent->stop();
        });
    } catch (const Error&) {
        // The loop has ended already: nothing left to stop.
    }
    for (auto& l : lines_) l->attach(nullptr);
    sink_ = nullptr;
    // A keyring's answer or wait of this run would otherwise count in the next one.
    keyringAnswers_.reset();
}

std::shared_ptr<SipLine> SipProvider::addLine(const LineConfig& config, uint32_t index) {
    auto line = std::make_shared<SipLine>(config, index, backend_->addLine(index));
    lines_.push_back(line);
    if (!loop_) {
        line->setUnavailable(loopFailure_);
        return line;
    }
    if (initialized_) line->attach(sink_);
    const bool registering = initialized_;
    loop_->call([this, line, registering, loop = loop_] {
        auto agent = startAgent(line, loop);
        if (!agent) return;
        if (registering && !line->config().passwordInKeyring) agent->startRegistration();
        agents_.push_back(std::move(agent));
    });
    if (registering && config.passwordInKeyring) fetchPassword(line);
    return line;
}

std::shared_ptr<SipLine> SipProvider::replaceLine(const QString& group, const LineConfig& config) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const auto& l) { return l->config().group == group; });
    if (it == lines_.end()) return nullptr;
    const std::shared_ptr<SipLine> old = *it;
    auto line = std::make_shared<SipLine>(config, old->index(), old->channel());
    *it = line;
    old->attach(nullptr);
    if (!loop_) {
        line->setUnavailable(loopFailure_);
        return line;
    }
    if (initialized_) {
        line->attach(sink_);
        // Registering from now on: a switch-on meanwhile waits for the new registrar's verdict
        // (a keyring line says instead that it waits for the keyring).
        if (config.registers() && !config.passwordInKeyring) line->registrationStarted();
    }
    loop_->call([this, old, line, loop = loop_] { handOver(old, line, loop); });
    if (initialized_ && config.passwordInKeyring) fetchPassword(line);
    return line;
}

bool SipProvider::removeLine(const QString& group) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const auto& l) { return l->config().group == group; });
    if (it == lines_.end()) return false;
    const std::shared_ptr<SipLine> old = *it;
    lines_.erase(it);
    old->attach(nullptr);
    backend_->removeLine(old->index());
    if (loop_) loop_->call([this, old, loop = loop_] { handOver(old, nullptr, loop); });
    return true;
}

void SipProvider::handOver(const std::shared_ptr<SipLine>& leaving, std::shared_ptr<SipLine> next,
                           const std::shared_ptr<SipLoop>& loop) {
    // A line changed again before its earlier change was through: the agent still closing is
    // followed by the newest values alone.
    for (auto& h : handovers_)
        if (h->next == leaving) {
            h->next = std::move(next);
            return;
        }
    auto handover = std::make_unique<Handover>();
    handover->provider = this;
    handover->loop = loop;
    handover->next = std::move(next);
    auto it = std::find_if(agents_.begin(), agents_.end(),
                           [&](const auto& a) { return a->line() == leaving; });
    if (it == agents_.end()) {
        // The line never listened: the new values are tried on the loop's next turn.
        handovers_.emplace_back(std::move(handover))->finish();
        return;
    }
    handover->leaving = std::move(*it);
    agents_.erase(it);
    Handover* h = handovers_.emplace_back(std::move(handover)).get();
    tmr_start(&h->timer, kShutdownWaitMs, &Handover::onTimeout, h);
    h->leaving->shutdown([h] { h->finish(); });
}

void SipProvider::handedOver(Handover* handover) {
    auto it = std::find_if(handovers_.begin(), handovers_.end(),
                           [&](const auto& h) { return h.get() == handover; });
    if (it == handovers_.end()) return;
    std::shared_ptr<SipLine> next = std::move((*it)->next);
    const std::shared_ptr<SipLoop> loop = (*it)->loop;
    handovers_.erase(it);  // the old agent's sockets close here
    if (!next) return;
    auto agent = startAgent(next, loop);
    if (!agent) return;
    // A keyring line registers once the keyring has given its password, which may have come
    // while the old agent was closing.
    const LineConfig& c = next->config();
    if (registering_ && (!c.passwordInKeyring || !c.password.isEmpty())) agent->startRegistration();
    agents_.push_back(std::move(agent));
}

void SipProvider::fetchPassword(const std::shared_ptr<SipLine>& line, uint32_t failures) {
    if (!keyringAnswers_) keyringAnswers_ = std::make_unique<QObject>();
    // Until the keyring first answers, the line says that it waits for it; a switch-on meanwhile
    // does not wait (the answer comes on this thread).
    if (failures == 0) line->awaitingKeyring();
    desktop::keyring::read(
        desktop::keyring::lineKey(line->config().group), keyringAnswers_.get(),
        [this, line, failures](desktop::keyring::Answer answer) {
            if (!initialized_) return;
            if (answer.secret && !answer.secret->isEmpty()) {
                loop_->post([this, line, password = *answer.secret] {
                    line->takePassword(password);
                    for (auto& agent : agents_)
                        if (agent->line() == line) agent->startRegistration();
                });
                return;
            }
            // Never an empty password in its place: the registrar would count a failed try.
            line->registrationFailed(
                answer.secret ? QCoreApplication::translate("platform::telephony::sip::SipProvider",
                                                            "the keyring holds an empty password")
                              : answer.problem);
            // Asked again as soon as the keyring may say otherwise; where nothing tells, rarely.
            const LineConfig& c = line->config();
            const int waitMs = static_cast<int>(std::min<int64_t>(
                int64_t{c.retryMinMs} << std::min<uint32_t>(failures, 20), c.retryMaxMs));
            desktop::keyring::whenChanged(keyringAnswers_.get(), waitMs, [this, line, failures] {
                // A line changed or dropped meanwhile asks no more.
                if (initialized_ && std::find(lines_.begin(), lines_.end(), line) != lines_.end())
                    fetchPassword(line, failures + 1);
            });
        });
}

std::shared_ptr<SipLine> SipProvider::startTrial(const LineConfig& config) {
    auto line = std::make_shared<SipLine>(config, 0, std::make_shared<sound::LineChannel>());
    if (!loop_) {
        line->setUnavailable(loopFailure_);
        return line;
    }
    loop_->call([this, line, loop = loop_] {
        auto agent = std::make_unique<LineAgent>(line, loop);
        try {
            agent->start();
        } catch (const Error& e) {
            line->setUnavailable(e.description());
            return;
        }
        agent->startRegistration();
        trials_.push_back(std::move(agent));
    });
    return line;
}

void SipProvider::endTrial(const std::shared_ptr<SipLine>& line) {
    if (!loop_) return;
    try {
        loop_->call([this, line] {
            for (auto it = trials_.begin(); it != trials_.end(); ++it) {
                if ((*it)->line() != line) continue;
                (*it)->stop();
                trials_.erase(it);
                return;
            }
        });
    } catch (const Error&) {
        // The loop has ended already, and the trial with it.
    }
}

std::vector<std::shared_ptr<ITAddress>> SipProvider::addresses() {
    return {lines_.begin(), lines_.end()};
}

}  // namespace platform::telephony::sip
