#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/telephony/TapiTypes.h"
#include "platform/telephony/sip/KeyPresses.h"
#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

class LineAgent;
class RtpStream;
struct RtpPeer;
class SdpNegotiation;
class SipCall;

// One call's SIP session on the SIP loop: the 180 and the ring timer while it offers, the 200
// with the SDP answer and the media stream once answered, the keys of INFO requests, the final
// answer or BYE that ends it. The line's agent owns it; it ends when either side ends the call.
//
// SIP loop only, except the callbacks of the media thread, which come back through the loop.
class CallSession : public std::enable_shared_from_this<CallSession> {
  public:
    CallSession(LineAgent& agent, std::shared_ptr<SipCall> call);
    ~CallSession();
    CallSession(const CallSession&) = delete;
    CallSession& operator=(const CallSession&) = delete;

    // Answers the INVITE with 180 Ringing, or with the error that stops it (then false).
    bool accept(struct sipsess_sock* sock, const struct sip_msg* invite);
    // Starts ringing: the first ring now, then one per ring interval while the call offers.
    void startRinging();

    // For the machine's operations; they throw platform::Error.
    void answer();
    void disconnect(DISCONNECT_CODE code);
    void generateDigits(const std::string& digits);

    // Ends the call from our side however far it got (480 while offering, else BYE).
    void end();

    // Answered, and the caller has not acknowledged our 200 yet.
    bool awaitingAck() const { return answered_ && !established_ && sess_; }
    // Where the INVITE came from.
    const struct sa& source() const { return source_; }
    const std::shared_ptr<SipCall>& call() const { return call_; }

  private:
    static void onRing(void* arg);
    static void onNoAck(void* arg);
    static int onOffer(struct mbuf** answer, const struct sip_msg* msg, void* arg);
    static int onAnswer(const struct sip_msg* msg, void* arg);
    static void onEstablished(const struct sip_msg* msg, void* arg);
    static void onInfo(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void onClosed(int err, const struct sip_msg* msg, void* arg);

    // The caller's media as its latest SDP describes it.
    std::optional<RtpPeer> peer() const;
    void startMedia();
    void stopMedia();
    // After a description of the caller's: whether the media may go as the line's srtp mode
    // asks (else the caller gets 488), and how.
    bool securityAgreed();
    // The call is over: state, media, session and the agent's hold on us.
    void finish();

    LineAgent& agent_;
    std::shared_ptr<SipCall> call_;
    struct sipsess* sess_ = nullptr;
    struct tmr ringTimer_ {};
    struct tmr ackTimer_ {};
    std::unique_ptr<SdpNegotiation> sdp_;
    bool haveOffer_ = false;
    bool srtp_ = false;  // the media goes as SRTP
    bool answered_ = false;
    bool established_ = false;  // the ACK of our 200 came: media may flow
    int rtpFd_ = -1;            // until the media starts; from the line's RtpSockets
    struct sa rtpHost_ {};
    uint16_t rtpPort_ = 0;
    std::unique_ptr<RtpStream> rtp_;
    // Tones asked for between the answer and the ACK, sent when the stream starts.
    std::string pendingDigits_;
    struct sa source_ {};
    // The dialog's target for a caller who called us itself (see CallerTarget.h); else empty.
    std::string callerTarget_;
    // Shared with the media thread's digit handler.
    std::shared_ptr<KeyPresses> keys_ = std::make_shared<KeyPresses>();
    std::optional<uint32_t> lastInfoCseq_;
};

}  // namespace platform::telephony::sip
