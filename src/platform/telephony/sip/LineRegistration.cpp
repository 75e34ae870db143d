#include "platform/telephony/sip/LineRegistration.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipUri.h"
#include "platform/telephony/sip/TlsTrust.h"

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::LineRegistration)
};
}  // namespace

namespace {

QString fromPl(const struct pl& p) {
    return QString::fromUtf8(p.p, static_cast<qsizetype>(p.l));
}

// The expiry the registrar granted our Contact: its Contact's expires parameter, else the
// Expires header, else what we asked for.
struct Granted {
    const struct sa* contact;
    uint32_t seconds;
};

bool grantedContact(const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
    auto* g = static_cast<Granted*>(arg);
    struct sip_addr addr;
    struct sa host;
    struct pl value;
    if (sip_addr_decode(&addr, &hdr->val) != 0) return false;
    if (sa_set(&host, &addr.uri.host, addr.uri.port ? addr.uri.port : 5060) != 0) return false;
    if (!sa_cmp(&host, g->contact, SA_ALL)) return false;
    if (msg_param_decode(&addr.params, "expires", &value) != 0) return false;
    g->seconds = pl_u32(&value);
    return true;
}

}  // namespace

LineRegistration::LineRegistration(std::shared_ptr<SipLine> line, struct sip* sip, struct tls* tls)
    : line_(std::move(line)), sip_(sip), tls_(tls) {
    tmr_init(&timer_);
    tmr_init(&deadline_);
    tmr_init(&keepalive_);
    registrarHost_ = uriHost(line_->config().registrar.toStdString());
}

LineRegistration::~LineRegistration() {
    tmr_cancel(&timer_);
    tmr_cancel(&deadline_);
    tmr_cancel(&keepalive_);
    mem_deref(connection_);
    mem_deref(request_);  // a REGISTER in flight finishes without us
    mem_deref(auth_);
    mem_deref(dialog_);
}

void LineRegistration::start() {
    if (running_) return;
    const LineConfig& c = line_->config();
    const std::string registrar = sendable(c.registrar.toStdString());
    const std::string aor = "sip:" + c.user.toStdString() + "@" + registrarHost_;
    const std::string proxy = sendable(c.outboundProxy.toStdString());
    const char* routes[] = {proxy.c_str()};
    dialog_ = static_cast<struct sip_dialog*>(mem_deref(dialog_));
    int err = sip_dialog_alloc(&dialog_, registrar.c_str(), aor.c_str(), nullptr, aor.c_str(),
                               proxy.empty() ? nullptr : routes, proxy.empty() ? 0 : 1);
    if (!err && !auth_) err = sip_auth_alloc(&auth_, &LineRegistration::onAuth, this, false);
    running_ = true;
    line_->registrationStarted();
    if (err) return failed(errorReason(err));
    attempt();
}

void LineRegistration::stop() {
    if (!running_) return;
    running_ = false;
    tmr_cancel(&timer_);
    tmr_cancel(&deadline_);
    tmr_cancel(&keepalive_);
    connection_ = static_cast<struct sip_keepalive*>(mem_deref(connection_));
    request_ = static_cast<struct sip_request*>(mem_deref(request_));
    if (!registered_) return;
    registered_ = false;
    unregistering_ = true;
    expires_ = 0;
    authRetries_ = 0;
    if (send() != 0) unregistering_ = false;
}

void LineRegistration::attempt() {
    tmr_cancel(&timer_);
    // No new REGISTER beside one still in flight (RFC 3261, 10.2). libre cannot end a non-INVITE
    // client transaction early: dropping our reference leaves it retransmitting until its own
    // timeout (32 s). So the attempt waits for it; meanwhile its retransmissions keep trying,
    // and an answer to it counts.
    if (request_) {
        due_ = true;
        return;
    }
    due_ = false;
    overdue_ = false;
    unregistering_ = false;
    expires_ = line_->config().expires;
    authRetries_ = 0;
    minExpiresRetried_ = false;
    // After a failure the old credentials are known to be refused: sent again with the next
    // attempt's first REGISTER, a wrong password would be refused there and then tried once more.
    // A refresh of a live binding keeps the ones the registrar took, and needs no new challenge.
    if (!registered_) sip_auth_reset(auth_);
    if (const int err = send()) return failed(errorReason(err));
    const LineConfig& c = line_->config();
    tmr_start(&deadline_, static_cast<uint64_t>(c.registrationTimeoutMs),
              &LineRegistration::onDeadline, this);
}

int LineRegistration::send() {
    return sip_drequestf(&request_, sip_, true, "REGISTER", dialog_, 0, auth_,
                         &LineRegistration::onSend, &LineRegistration::onResponse, this,
                         "Content-Length: 0\r\n\r\n");
}

int LineRegistration::onSend(enum sip_transp tp, const struct sa* src, const struct sa* dst,
                             struct mbuf* mb, void* arg) {
    auto* self = static_cast<LineRegistration*>(arg);
    self->registrar_ = *dst;
    self->sentContact_ = sa_isset(&self->public_, SA_ALL) ? self->public_ : *src;
    const std::string user = self->line_->config().user.toStdString();
    // ";transport=tcp" or ";transport=tls": the registrar reaches us over the same transport.
    const char* param = sip_transp_param(tp);
    int err = mbuf_printf(mb, "Contact: <sip:%s@%J%s>;expires=%u", user.c_str(),
                          &self->sentContact_, param, self->expires_);
    if (sa_isset(&self->stale_, SA_ALL) && !sa_cmp(&self->stale_, &self->sentContact_, SA_ALL))
        err |= mbuf_printf(mb, ", <sip:%s@%J%s>;expires=0", user.c_str(), &self->stale_, param);
    err |= mbuf_printf(mb, "\r\n");
    return err;
}

int LineRegistration::onAuth(char** user, char** password, const char*, void* arg) {
    const LineConfig& c = static_cast<LineRegistration*>(arg)->line_->config();
    int err = str_dup(user, c.authUser.toStdString().c_str());
    if (!err) err = str_dup(password, c.password.toStdString().c_str());
    return err;
}

void LineRegistration::onResponse(int err, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<LineRegistration*>(arg);
    if (msg && msg->scode < 200) return;
    if (self->unregistering_) {
        // The binding's removal may be challenged like any REGISTER; nothing else is done.
        if (msg && (msg->scode == 401 || msg->scode == 407) && self->authenticate(msg)) return;
        self->unregistering_ = false;
        // Started again meanwhile: the registration waited for this REGISTER to end.
        if (self->running_ && self->due_) self->attempt();
        return;
    }
    if (!self->running_) return;
    if (err || !msg) return self->ended(self->errorReason(err ? err : EPROTO));
    if (self->onRegistrarAnswered) self->onRegistrarAnswered(msg->src);
    if (msg->scode < 300) return self->succeeded(msg);

    const QString status = QStringLiteral("%1 %2").arg(msg->scode).arg(fromPl(msg->reason));
    if ((msg->scode == 401 || msg->scode == 407) && self->authenticate(msg)) return;
    if (msg->scode == 401 || msg->scode == 407) return self->ended(status);
    if (msg->scode == 423 && !self->minExpiresRetried_) {
        if (const struct sip_hdr* h = sip_msg_hdr(msg, SIP_HDR_MIN_EXPIRES)) {
            if (const uint32_t min = pl_u32(&h->val); min > self->expires_) {
                self->minExpiresRetried_ = true;
                self->expires_ = min;
                if (self->send() == 0) return;
            }
        }
    }
    self->ended(status);
}

bool LineRegistration::authenticate(const struct sip_msg* challenge) {
    // One authenticated retry per REGISTER: a second challenge means the registrar does not
    // take our credentials, and retrying on would only get the account locked.
    if (authRetries_ > 0) return false;
    ++authRetries_;
    sip_auth_reset(auth_);
    return sip_auth_authenticate(auth_, challenge) == 0 && send() == 0;
}

void LineRegistration::succeeded(const struct sip_msg* msg) {
    tmr_cancel(&deadline_);
    overdue_ = false;
    due_ = false;
    // Where the registrar saw the REGISTER come from. Behind a NAT that is the router's public
    // address, which is what the registrar must send calls to.
    struct sa seen = msg->via.addr;
    struct pl value;
    if (msg_param_decode(&msg->via.params, "received", &value) == 0)
        sa_set(&seen, &value, sa_port(&seen));
    if (msg_param_decode(&msg->via.params, "rport", &value) == 0 && pl_u32(&value) > 0)
        sa_set_port(&seen, static_cast<uint16_t>(pl_u32(&value)));
    // Once per registration, so that a registrar whose view keeps changing cannot keep us busy.
    const bool moved = sa_isset(&seen, SA_ALL) && !sa_cmp(&seen, &sentContact_, SA_ALL) &&
                       !sa_cmp(&seen, &public_, SA_ALL);

    Granted granted{&sentContact_, expires_};
    if (!sip_msg_hdr_apply(msg, true, SIP_HDR_CONTACT, &grantedContact, &granted) &&
        pl_isset(&msg->expires))
        granted.seconds = pl_u32(&msg->expires);

    registered_ = granted.seconds > 0;
    failures_ = 0;
    stale_ = {};
    if (moved) {
        // Register the address the registrar saw, removing the one it cannot reach.
        stale_ = sentContact_;
        public_ = seen;
        return attempt();
    }
    line_->registrationSucceeded();
    const uint64_t refreshMs = std::max<uint64_t>(1000, uint64_t{granted.seconds} * 900);
    schedule(refreshMs, &LineRegistration::onTimer);
    const uint32_t keepalive = line_->config().keepaliveS;
    if (msg->tp == SIP_TRANSP_TCP || msg->tp == SIP_TRANSP_TLS) {
        // The stack sends CRLF CRLF on the connection and waits for the registrar's CRLF; it
        // takes 20 s at the least, and with 0 its own two minutes: the connection is watched
        // either way, for a dropped one means no calls until the line registers again.
        if (!connection_ && sip_keepalive_start(&connection_, sip_, msg, keepalive,
                                                &LineRegistration::onConnectionLost, this) != 0)
            connection_ = nullptr;
        return;
    }
    if (keepalive > 0 && !tmr_isrunning(&keepalive_))
        tmr_start(&keepalive_, uint64_t{keepalive} * 1000, &LineRegistration::onKeepalive, this);
}

void LineRegistration::ended(const QString& reason) {
    if (!overdue_) return failed(reason);
    // The attempt counted as failed at its deadline and the next one is scheduled; it may have
    // come due while this REGISTER was still in flight.
    line_->registrationFailed(reason);
    if (due_) attempt();
}

void LineRegistration::failed(const QString& reason) {
    tmr_cancel(&deadline_);
    tmr_cancel(&keepalive_);
    connection_ = static_cast<struct sip_keepalive*>(mem_deref(connection_));
    const LineConfig& c = line_->config();
    // A binding that lapsed may just have met a bad moment: try again at once; after that, and
    // for a line that never got through, wait longer after each failure.
    uint64_t waitMs = 0;
    if (!registered_) {
        const uint32_t doublings = std::min<uint32_t>(failures_, 20);
        waitMs = std::min<uint64_t>(uint64_t(c.retryMinMs) << doublings, uint64_t(c.retryMaxMs));
        ++failures_;
    }
    registered_ = false;
    line_->registrationFailed(reason);
    schedule(waitMs, &LineRegistration::onTimer);
}

void LineRegistration::schedule(uint64_t ms, void (*handler)(void*)) {
    tmr_start(&timer_, ms, handler, this);
}

QString LineRegistration::errorReason(int err) const {
    if (QString fault = takeCertificateFault(tls_); !fault.isEmpty()) return fault;
    if (err == ETIMEDOUT)
        return Text::tr("no answer within %1 s")
            .arg(line_->config().registrationTimeoutMs / 1000.0);
    if (!isAddress(registrarHost_))
        return Text::tr("cannot resolve %1").arg(QString::fromStdString(registrarHost_));
    return QString::fromLocal8Bit(strerror(err));
}

void LineRegistration::onTimer(void* arg) {
    auto* self = static_cast<LineRegistration*>(arg);
    if (self->running_) self->attempt();
}

void LineRegistration::onDeadline(void* arg) {
    auto* self = static_cast<LineRegistration*>(arg);
    if (!self->running_) return;
    // The line cannot count on the registrar from now on, but the REGISTER stays in flight.
    self->overdue_ = self->request_ != nullptr;
    self->failed(self->errorReason(ETIMEDOUT));
}

void LineRegistration::onConnectionLost(int err, void* arg) {
    auto* self = static_cast<LineRegistration*>(arg);
    self->connection_ = nullptr;  // the stack freed it
    if (!self->running_ || !self->registered_) return;
    // The binding points at a connection that is gone: register again over a new one, at once
    // and then with the usual waits between failures.
    self->failed(Text::tr("the connection to the registrar was lost: %1")
                     .arg(QString::fromLocal8Bit(strerror(err))));
}

void LineRegistration::onKeepalive(void* arg) {
    auto* self = static_cast<LineRegistration*>(arg);
    if (!self->running_ || !self->registered_) return;
    // RFC 5626's double CRLF: registrars ignore it, NAT routers see traffic on the binding.
    if (struct mbuf* mb = mbuf_alloc(4)) {
        mbuf_write_str(mb, "\r\n\r\n");
        mb->pos = 0;
        sip_send(self->sip_, nullptr, SIP_TRANSP_UDP, &self->registrar_, mb);
        mem_deref(mb);
    }
    tmr_start(&self->keepalive_, uint64_t{self->line_->config().keepaliveS} * 1000,
              &LineRegistration::onKeepalive, self);
}

}  // namespace platform::telephony::sip
