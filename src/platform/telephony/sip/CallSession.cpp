#include "platform/telephony/sip/CallSession.h"

#include <QCoreApplication>
#include <QDebug>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Error.h"
#include "platform/telephony/sip/Allow.h"
#include "platform/telephony/sip/CallerId.h"
#include "platform/telephony/sip/CallerTarget.h"
#include "platform/telephony/sip/InfoDtmf.h"
#include "platform/telephony/sip/LineAgent.h"
#include "platform/telephony/sip/RtpStream.h"
#include "platform/telephony/sip/Sdp.h"
#include "platform/telephony/sip/SipCall.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipLoop.h"

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::CallSession)
};
}  // namespace

namespace {

// A key of the call reaches the machine once, while it listens for keys in a connected call,
// whichever way the phone sent it.
void deliverKey(const std::shared_ptr<SipCall>& c, KeyPresses& keys, KeyPresses::Channel from,
                char key) {
    if (!c || !keys.report(from, key, KeyPresses::Clock::now())) return;
    if (!c->detecting() || c->CallState() != CS_CONNECTED) return;
    c->line().raise(TE_DIGITEVENT,
                    std::make_shared<ITDigitDetectionEvent>(c, static_cast<unsigned char>(key)));
}

// The body of a request as its Content-Length gives it (the check of every request has made
// sure it came whole).
std::string_view bodyOf(const struct sip_msg* msg) {
    size_t size = mbuf_get_left(msg->mb);
    if (pl_isset(&msg->clen)) size = std::min<size_t>(size, pl_u32(&msg->clen));
    return {reinterpret_cast<const char*>(mbuf_buf(msg->mb)), size};
}

}  // namespace

CallSession::CallSession(LineAgent& agent, std::shared_ptr<SipCall> call)
    : agent_(agent), call_(std::move(call)) {
    tmr_init(&ringTimer_);
    tmr_init(&ackTimer_);
}

CallSession::~CallSession() {
    tmr_cancel(&ringTimer_);
    tmr_cancel(&ackTimer_);
    rtp_.reset();
    if (rtpFd_ >= 0) ::close(rtpFd_);
    mem_deref(sess_);
}

bool CallSession::accept(struct sipsess_sock* sock, const struct sip_msg* invite) {
    struct sa local = agent_.localAddress(invite);
    try {
        sdp_ = std::make_unique<SdpNegotiation>(local, agent_.line()->config().srtp);
    } catch (const Error&) {
        sip_reply(agent_.sip(), invite, 500, "Server Internal Error");
        return false;
    }
    if (mbuf_get_left(invite->mb) > 0) {
        if (sdp_->decode(invite->mb, true) != 0) {
            sip_reply(agent_.sip(), invite, 400, "Bad Session Description");
            return false;
        }
        if (!sdp_->codec()) {
            const bool secure =
                sdp_->offeredOnlySecureAudio() && agent_.line()->config().srtp == SrtpMode::Off;
            sip_replyf(agent_.sip(), invite, 488, "Not Acceptable Here",
                       "Warning: 305 kestrin \"%s\"\r\nContent-Length: 0\r\n\r\n",
                       secure ? "this line takes no encrypted audio (RTP/SAVP)"
                              : "PCMU or PCMA audio is needed");
            return false;
        }
        if (!securityAgreed()) {
            sip_replyf(agent_.sip(), invite, 488, "Not Acceptable Here",
                       "Warning: 305 kestrin \"SRTP with AES_CM_128_HMAC_SHA1_80 (a=crypto) is "
                       "needed\"\r\nContent-Length: 0\r\n\r\n");
            return false;
        }
        haveOffer_ = true;
    }
    // The socket is taken now so that the port in our answer is known to be free.
    rtpHost_ = local;
    rtpFd_ = agent_.rtpSockets().take(local, rtpPort_);
    if (rtpFd_ < 0) {
        sip_reply(agent_.sip(), invite, 503, "Service Unavailable");
        return false;
    }
    sdp_->setLocalPort(rtpPort_);
    const int err = sipsess_accept(
        &sess_, sock, invite, 180, "Ringing", "kestrin", "application/sdp", nullptr, nullptr,
        nullptr, false, &CallSession::onOffer, &CallSession::onAnswer, &CallSession::onEstablished,
        &CallSession::onInfo, nullptr, &CallSession::onClosed, this, "%s", kAllowHeader);
    if (err) {
        sip_treply(nullptr, agent_.sip(), invite, 500, "Server Internal Error");
        return false;
    }
    source_ = invite->src;
    // A call through the registrar or the outbound proxy keeps the route they gave it. The
    // dialog is aimed once it is answered: only an established session sends requests in it.
    if (!agent_.fromPeer(invite->src))
        if (auto target = callerTarget(invite)) callerTarget_ = *target;
    return true;
}

void CallSession::startRinging() {
    onRing(this);
}

void CallSession::onRing(void* arg) {
    auto* self = static_cast<CallSession*>(arg);
    if (self->call_->CallState() != CS_OFFERING) return;
    auto& line = self->call_->line();
    line.raise(TE_ADDRESS,
               std::make_shared<ITAddressEvent>(AE_RINGING, line.shared_from_this(), self->call_));
    tmr_start(&self->ringTimer_, static_cast<uint64_t>(line.config().ringIntervalMs),
              &CallSession::onRing, self);
}

void CallSession::answer() {
    if (answered_ || call_->CallState() != CS_OFFERING)
        throw Error(Text::tr("The call is not offering."));
    struct mbuf* desc = sdp_->encode(!haveOffer_);
    if (!desc) throw Error(Text::tr("The call's session description cannot be made."));
    if (!callerTarget_.empty()) aimDialog(sipsess_dialog(sess_), callerTarget_);
    const int err = sipsess_answer(sess_, 200, "OK", desc, "%s", kAllowHeader);
    mem_deref(desc);
    if (err) throw Error(Text::tr("The call cannot be answered: %1").arg(strerror(err)));
    answered_ = true;
    tmr_cancel(&ringTimer_);
    // Media waits for the ACK: a forged INVITE from someone else's address gets no stream sent
    // there, and a call that is never acknowledged records nothing.
    tmr_start(&ackTimer_, static_cast<uint64_t>(call_->line().config().ackTimeoutMs),
              &CallSession::onNoAck, this);
    call_->setState(CS_CONNECTED);
}

void CallSession::onNoAck(void* arg) {
    static_cast<CallSession*>(arg)->finish();
}

void CallSession::disconnect(DISCONNECT_CODE code) {
    if (!answered_ && sess_) {
        if (code == DC_REJECTED)
            sipsess_reject(sess_, 486, "Busy Here", nullptr);
        else
            sipsess_reject(sess_, 480, "Temporarily Unavailable", nullptr);
    }
    // Dropping an established session sends its BYE.
    finish();
}

void CallSession::generateDigits(const std::string& digits) {
    if (rtp_) {
        rtp_->generateDigits(digits);
        return;
    }
    // Answered but not yet acknowledged: the media starts at the ACK, and a machine with no
    // greeting beeps at once. The tones wait for the stream instead of ending the call.
    if (!answered_) throw Error(Text::tr("The call has no audio to send the tones in."));
    pendingDigits_ += digits;
}

void CallSession::end() {
    if (!answered_ && sess_) sipsess_reject(sess_, 480, "Temporarily Unavailable", nullptr);
    finish();
}

std::optional<RtpPeer> CallSession::peer() const {
    const struct sa* remote = sdp_->remote();
    if (!remote) return std::nullopt;
    RtpPeer peer;
    // c=0.0.0.0 is the old way to hold: no address to send to.
    const bool reachable = sa_isset(remote, SA_ALL);
    if (reachable) {
        std::memcpy(&peer.remote, &remote->u, remote->len);
        peer.remoteLength = remote->len;
    }
    peer.sendPayloadType = sdp_->codec().value_or(kPcmu);
    peer.telephoneEventType = sdp_->telephoneEventType();
    peer.send = reachable && sdp_->callerReceives();
    peer.expectAudio = reachable && sdp_->callerReceives() && sdp_->callerSends();
    if (srtp_ && sdp_->callerCrypto())
        peer.srtp = RtpPeer::Keys{sdp_->ourKey(), sdp_->callerCrypto()->key};
    return peer;
}

void CallSession::startMedia() {
    auto peer = this->peer();
    // A caller on hold from the start (c=0.0.0.0) still gets a stream: the greeting runs on its
    // clock, and nothing is sent until the caller resumes.
    if (rtp_ || !peer || rtpFd_ < 0) return;
    RtpConfig config;
    config.fd = rtpFd_;
    rtpFd_ = -1;
    config.peer = *peer;
    config.channel = call_->line().channel();
    config.silenceLimit = std::chrono::milliseconds(call_->line().config().mediaTimeoutMs);
    std::weak_ptr<SipCall> call = call_;
    config.onDigit = [call, keys = keys_](char digit) {
        deliverKey(call.lock(), *keys, KeyPresses::Channel::Media, digit);
    };
    std::weak_ptr<CallSession> self = weak_from_this();
    auto loop = agent_.loop();
    config.onSilence = [self, loop] {
        loop->post([self] {
            if (auto s = self.lock()) s->finish();
        });
    };
    rtp_ = std::make_unique<RtpStream>(std::move(config));
    if (!pendingDigits_.empty()) rtp_->generateDigits(std::exchange(pendingDigits_, {}));
}

void CallSession::stopMedia() {
    if (rtp_ && rtp_->srtpRejected() > 0)
        qInfo().noquote() << QStringLiteral(
                                 "A call on the line \"%1\" dropped %2 media packets that failed "
                                 "the SRTP check.")
                                 .arg(call_->line().config().name)
                                 .arg(rtp_->srtpRejected());
    rtp_.reset();
}

bool CallSession::securityAgreed() {
    const MediaSecurity security = sdp_->negotiate();
    if (security == MediaSecurity::Refused) return false;
    srtp_ = security == MediaSecurity::Srtp;
    return true;
}

int CallSession::onOffer(struct mbuf** answer, const struct sip_msg* msg, void* arg) {
    // A re-INVITE: take the new description (a changed address or codec) and answer it.
    auto* self = static_cast<CallSession*>(arg);
    const int err = self->sdp_->decode(msg->mb, true);
    if (err) return err;
    // A new offer must meet the line's srtp mode as the first did; it may bring a new key.
    if (!self->securityAgreed()) return EPROTO;
    // The caller's requests may come from a new address now (its NAT mapped it anew).
    if (!self->callerTarget_.empty())
        if (auto target = callerTarget(msg)) self->callerTarget_ = *target;
    *answer = self->sdp_->encode(false);
    if (!*answer) return ENOMEM;
    // The running stream follows at once: new address, codec, event type, hold or resume.
    if (auto peer = self->peer(); peer && self->rtp_)
        self->rtp_->update(*peer);
    else if (self->established_)
        self->startMedia();
    return 0;
}

int CallSession::onAnswer(const struct sip_msg* msg, void* arg) {
    // The ACK with the caller's answer to the offer of our 200 (the INVITE had none).
    auto* self = static_cast<CallSession*>(arg);
    const int err = self->sdp_->decode(msg->mb, false);
    if (err) return err;
    // A line that requires SRTP ends a call whose answer declines it.
    if (!self->securityAgreed()) return EPROTO;
    self->haveOffer_ = true;
    return 0;
}

void CallSession::onEstablished(const struct sip_msg*, void* arg) {
    // The ACK of our 200 (after onAnswer, when it carried the caller's answer).
    auto* self = static_cast<CallSession*>(arg);
    tmr_cancel(&self->ackTimer_);
    self->established_ = true;
    if (self->haveOffer_) self->startMedia();
}

void CallSession::onInfo(struct sip* sip, const struct sip_msg* msg, void* arg) {
    // Answered in a transaction: a retransmission of the INFO gets the answer again from the
    // stack and is not another press.
    auto* self = static_cast<CallSession*>(arg);
    std::optional<char> key;
    const std::string_view body = bodyOf(msg);
    // An INFO without a body carries nothing; some servers send it to see that the call lives.
    if (!body.empty()) {
        const bool relay = msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay");
        const bool plain = msg_ctype_cmp(&msg->ctyp, "application", "dtmf");
        const struct sip_hdr* encoding = sip_msg_hdr(msg, SIP_HDR_CONTENT_ENCODING);
        if ((!relay && !plain) || (encoding && pl_strcasecmp(&encoding->val, "identity") != 0)) {
            sip_treplyf(nullptr, nullptr, sip, msg, false, 415, "Unsupported Media Type",
                        "Accept: application/dtmf-relay, application/dtmf\r\n"
                        "Content-Length: 0\r\n\r\n");
            return;
        }
        key = relay ? dtmfRelayKey(body) : dtmfKey(body);
        if (!key) {
            sip_treply(nullptr, sip, msg, 400, "Bad DTMF Body");
            return;
        }
    }
    // Keys count once the call is established, as those of the media do: a caller whose ACK
    // never came keys nothing. The same CSeq again is the same INFO sent anew.
    if (key && self->established_ && self->lastInfoCseq_ != msg->cseq.num) {
        self->lastInfoCseq_ = msg->cseq.num;
        deliverKey(self->call_, *self->keys_, KeyPresses::Channel::Info, *key);
    }
    sip_treply(nullptr, sip, msg, 200, "OK");
}

void CallSession::onClosed(int, const struct sip_msg*, void* arg) {
    // The caller's CANCEL or BYE, or a transaction that failed: libre has answered it already.
    auto* self = static_cast<CallSession*>(arg);
    self->sess_ = static_cast<struct sipsess*>(mem_deref(self->sess_));
    self->finish();
}

void CallSession::finish() {
    auto keep = shared_from_this();  // the agent lets go of us below
    tmr_cancel(&ringTimer_);
    tmr_cancel(&ackTimer_);
    stopMedia();
    // A port never told to anyone serves the next call.
    if (!answered_) agent_.rtpSockets().giveBack(std::exchange(rtpFd_, -1), rtpHost_, rtpPort_);
    // Our BYE goes out as the session is dropped (or once a late ACK comes); a session never
    // answered sends none.
    if (sess_ && answered_ && !callerTarget_.empty())
        aimDialog(sipsess_dialog(sess_), callerTarget_);
    sess_ = static_cast<struct sipsess*>(mem_deref(sess_));
    call_->setState(CS_DISCONNECTED);
    agent_.forget(this);
}

}  // namespace platform::telephony::sip
