#include "platform/telephony/sip/LineAgent.h"

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/Error.h"
#include "platform/telephony/sip/Allow.h"
#include "platform/telephony/sip/CallSession.h"
#include "platform/telephony/sip/LineRegistration.h"
#include "platform/telephony/sip/LocalAddress.h"
#include "platform/telephony/sip/MessageCaller.h"
#include "platform/telephony/sip/PeerResolver.h"
#include "platform/telephony/sip/RequestCheck.h"
#include "platform/telephony/sip/SipCall.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipLoop.h"
#include "platform/telephony/sip/SipUri.h"
#include "platform/telephony/sip/TlsTrust.h"

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::LineAgent)
};
}  // namespace

namespace {

// How often a provider line looks its peers' names up again.
constexpr uint64_t kResolveIntervalMs = 5 * 60 * 1000;
// Tables of server and client transactions. Refusals leave none, so these hold the calls and
// requests that got through: a flood of calls from many sources still finds short chains.
constexpr uint32_t kServerTransactions = 4096;
constexpr uint32_t kClientTransactions = 256;
constexpr uint32_t kConnections = 32;

uint64_t steadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool isNewInvite(const struct sip_msg* msg) {
    return pl_strcmp(&msg->met, "INVITE") == 0 && !pl_isset(&msg->to.tag);
}

std::string text(const QString& s) {
    return s.toStdString();
}

}  // namespace

LineAgent::LineAgent(std::shared_ptr<SipLine> line, std::shared_ptr<SipLoop> loop)
    : line_(std::move(line)),
      loop_(std::move(loop)),
      rtpSockets_(line_->config().rtpPortMin, line_->config().rtpPortMax) {
    tmr_init(&resolveTimer_);
    tmr_init(&closedTimer_);
}

LineAgent::~LineAgent() {
    closing_ = true;
    tmr_cancel(&resolveTimer_);
    tmr_cancel(&closedTimer_);
    for (auto& c : std::vector(calls_)) c->end();
    calls_.clear();
    registration_.reset();
    mem_deref(others_);
    mem_deref(checks_);
    if (sessions_) sipsess_close_all(sessions_);
    mem_deref(sessions_);
    if (sip_) sip_close(sip_, true);
    mem_deref(sip_);
    mem_deref(tls_);
    mem_deref(dnsc_);
}

void LineAgent::start() {
    const LineConfig& c = line_->config();
    if (sa_set_str(&listen_, text(c.listenHost).c_str(), c.listenPort) != 0)
        throw Error(Text::tr("The line \"%1\" has no valid address to listen on (%2).")
                        .arg(c.name, c.listenHost));

    bool needDns = false;
    if (c.registers()) needDns = needDns || !isAddress(uriHost(text(c.registrar)));
    if (!c.outboundProxy.isEmpty()) needDns = needDns || !isAddress(uriHost(text(c.outboundProxy)));
    if (needDns) {
        struct sa servers[4];
        uint32_t n = 4;
        char domain[64] = "";
        if (dns_srv_get(domain, sizeof domain, servers, &n) == 0 && n > 0)
            dnsc_alloc(&dnsc_, nullptr, servers, n);
    }

    trustPeers();

    enum sip_transp tp = SIP_TRANSP_UDP;
    if (c.transport == SipTransport::Tcp) tp = SIP_TRANSP_TCP;
    if (c.transport == SipTransport::Tls) {
        tp = SIP_TRANSP_TLS;
        // The first hop's certificate is the one the line sees.
        const QString& hop = c.outboundProxy.isEmpty() ? c.registrar : c.outboundProxy;
        QString fault;
        if (clientTls(&tls_, uriHost(text(hop)), c.tlsCa, fault) != 0)
            throw Error(Text::tr("The line \"%1\" cannot use TLS: %2").arg(c.name, fault));
    }

    int err = sip_alloc(&sip_, dnsc_, kClientTransactions, kServerTransactions, kConnections,
                        "Kestrin", &LineAgent::onExit, this);
    if (!err) err = listenOn(sip_, listen_, text(c.registrar), tp, tls_);
    // Order matters: libre offers each request to the listeners in the order they were added,
    // so the checks see everything before the session layer can act on it.
    if (!err) err = sip_listen(&checks_, sip_, true, &LineAgent::onAnyRequest, this);
    if (!err) err = sipsess_listen(&sessions_, sip_, 32, &LineAgent::onInvite, this);
    if (!err) err = sip_listen(&others_, sip_, true, &LineAgent::onOtherRequest, this);
    if (err)
        throw Error(Text::tr("The line \"%1\" cannot listen on %2 port %3: %4")
                        .arg(c.name, c.listenHost)
                        .arg(c.listenPort)
                        .arg(QString::fromLocal8Bit(strerror(err))));
}

// A provider line takes calls from its registrar and outbound proxy only, unless it says
// otherwise: anyone who finds its port could ring the machine.
void LineAgent::trustPeers() {
    const LineConfig& c = line_->config();
    gate_ = InviteGate(c.registers() && !c.acceptDirect);
    if (!c.registers()) return;
    std::vector<SourceAddress> literals;
    std::vector<PeerName> names = peerNames(c, literals);
    for (const SourceAddress& a : literals) gate_.peers()->add(a);
    if (names.empty()) return;
    resolver_ = std::make_unique<PeerResolver>(std::move(names), gate_.peers());
    onResolveTimer(this);
}

void LineAgent::onResolveTimer(void* arg) {
    auto* self = static_cast<LineAgent*>(arg);
    self->resolver_->resolve();
    tmr_start(&self->resolveTimer_, kResolveIntervalMs, &LineAgent::onResolveTimer, self);
}

void LineAgent::startRegistration() {
    if (!line_->config().registers()) return;
    if (!registration_) {
        registration_ = std::make_unique<LineRegistration>(line_, sip_, tls_);
        // Whatever answers our REGISTER is the registrar (or the proxy in front of it).
        registration_->onRegistrarAnswered = [this](const struct sa& from) {
            gate_.peers()->add(SourceAddress::of(from.u.sa));
        };
    }
    registration_->start();
}

bool LineAgent::onAnyRequest(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<LineAgent*>(arg);
    if (isNewInvite(msg)) {
        if (auto r = self->gate_.checkSource(msg->src)) {
            reject(self->sip_, msg, *r);
            return true;
        }
    }
    if (auto r = checkRequest(msg)) {
        reject(self->sip_, msg, *r);
        return true;
    }
    return false;
}

bool LineAgent::onOtherRequest(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<LineAgent*>(arg);
    if (pl_strcmp(&msg->met, "OPTIONS") == 0) {
        // Answered as an INVITE would be (RFC 3261, 11.2), so that a peer can tell whether the
        // machine takes calls without ringing it.
        if (!self->line_->acceptsCalls()) {
            sip_replyf(self->sip_, msg, 480, "Temporarily Unavailable",
                       "%sContent-Length: 0\r\n\r\n", kAllowHeader);
            return true;
        }
        sip_replyf(self->sip_, msg, 200, "OK",
                   "%sAccept: application/sdp\r\nContent-Length: 0\r\n\r\n", kAllowHeader);
        return true;
    }
    if (pl_strcmp(&msg->met, "REGISTER") == 0) {
        sip_replyf(self->sip_, msg, 405, "Method Not Allowed", "%sContent-Length: 0\r\n\r\n",
                   kAllowHeader);
        return true;
    }
    // Answered here rather than by libre, which would also print a line for each of them.
    if (pl_strcmp(&msg->met, "CANCEL") == 0) {
        sip_reply(self->sip_, msg, 481, "Call/Transaction Does Not Exist");
        return true;
    }
    sip_replyf(self->sip_, msg, 501, "Not Implemented", "%sContent-Length: 0\r\n\r\n",
               kAllowHeader);
    return true;
}

void LineAgent::onInvite(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<LineAgent*>(arg);
    if (self->closing_) {
        sip_reply(self->sip_, msg, 503, "Service Unavailable");
        return;
    }
    if (auto r = checkInvite(msg)) {
        reject(self->sip_, msg, *r);
        return;
    }
    // While the machine is off the caller's provider may forward the call elsewhere.
    if (!self->line_->acceptsCalls()) {
        // Reported within the rate a caller has, so that a flood while off floods no history;
        // and before the answer, so that the report is made by the time the caller has it.
        if (!self->gate_.checkRate(msg->src, steadyMs())) {
            const auto caller = messageCaller(msg);
            self->line_->refused(caller ? QString::fromStdString(caller->name) : QString(),
                                 caller ? QString::fromStdString(caller->number) : QString(),
                                 RefusedCall::Reason::NotTakingCalls);
        }
        sip_reply(self->sip_, msg, 480, "Temporarily Unavailable");
        return;
    }
    // Only INVITEs that would become calls (or be reported while off) count: a broken one
    // costs no more than its stateless answer.
    if (auto r = self->gate_.checkRate(msg->src, steadyMs())) {
        reject(self->sip_, msg, *r);
        return;
    }

    auto caller = messageCaller(msg);
    // A blocked caller is declined at once, without a ring: the machine never sees the call.
    {
        const QString name = caller ? QString::fromStdString(caller->name) : QString();
        const QString number = caller ? QString::fromStdString(caller->number) : QString();
        if (self->line_->blocks(number)) {
            self->line_->refused(name, number, RefusedCall::Reason::Blocked);
            sip_reply(self->sip_, msg, 603, "Decline");
            return;
        }
    }
    auto call = std::make_shared<SipCall>(self->line_, self->loop_, std::move(caller));
    auto session = std::make_shared<CallSession>(*self, call);
    if (!session->accept(self->sessions_, msg)) return;
    // A call whose 200 no ACK has followed was never a call: a forged INVITE from someone
    // else's address, whose 200 goes where nobody answers it, would hold the line for as long
    // as the stack waits for the ACK. Another caller ends it; the machine sees it end before it
    // sees the new call.
    for (auto& c : std::vector(self->calls_))
        if (c->awaitingAck() && !sa_cmp(&c->source(), &msg->src, SA_ALL)) c->end();
    call->bind(session);
    self->calls_.push_back(session);

    SipLine& line = *self->line_;
    line.addCall(call);
    // The call names its caller from the offer on and never changes it: no caller-ID change
    // follows. The first ring goes with the offer, so both reach the GUI thread in one turn.
    line.raise(TE_CALLNOTIFICATION, std::make_shared<ITCallNotificationEvent>(call));
    session->startRinging();
}

struct sa LineAgent::localAddress(const struct sip_msg* invite) const {
    struct sa a = listen_;
    if (sa_is_any(&listen_) && invite) sa_cpy(&a, &invite->dst);
    sa_set_port(&a, 0);
    return a;
}

bool LineAgent::fromPeer(const struct sa& source) const {
    return gate_.peers()->contains(SourceAddress::of(source.u.sa));
}

void LineAgent::forget(CallSession* session) {
    auto it = std::find_if(calls_.begin(), calls_.end(),
                           [session](const auto& c) { return c.get() == session; });
    if (it != calls_.end()) calls_.erase(it);
}

void LineAgent::stop() {
    for (auto& c : std::vector(calls_)) c->end();
    calls_.clear();
    if (registration_) registration_->stop();  // sends the unregistering REGISTER
}

void LineAgent::shutdown(std::function<void()> done) {
    closing_ = true;
    tmr_cancel(&resolveTimer_);
    done_ = std::move(done);
    stop();
    sip_close(sip_, false);  // onExit once the BYEs are through
}

void LineAgent::onExit(void* arg) {
    auto* self = static_cast<LineAgent*>(arg);
    self->exited_ = true;
    self->checkClosed();
}

// The stack's exit does not wait for the unregistering REGISTER: a stack closed before its
// answer came would leave that answer to whichever socket takes the port next, and a challenge
// to it unanswered. Looked at again every few milliseconds until it has come.
void LineAgent::checkClosed() {
    if (!exited_ || !done_) return;
    if (registration_ && registration_->unregistering()) {
        tmr_start(&closedTimer_, 10, &LineAgent::onClosedCheck, this);
        return;
    }
    auto done = std::move(done_);
    done();
}

void LineAgent::onClosedCheck(void* arg) {
    static_cast<LineAgent*>(arg)->checkClosed();
}

}  // namespace platform::telephony::sip
