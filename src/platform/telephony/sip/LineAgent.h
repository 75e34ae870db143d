#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/telephony/sip/InviteGate.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/RtpSockets.h"

namespace platform::telephony::sip {

class CallSession;
class LineRegistration;
class PeerResolver;
class SipLine;
class SipLoop;

// A line's SIP endpoint on the SIP loop: the UDP listener, the checks every request passes
// before it can become a call, the INVITEs that become calls, and the registration with the
// line's registrar. Whatever it refuses it answers statelessly, so a flood of refused requests
// leaves no transactions (and no retransmission timers) behind. SIP loop only.
class LineAgent {
  public:
    LineAgent(std::shared_ptr<SipLine> line, std::shared_ptr<SipLoop> loop);
    ~LineAgent();
    LineAgent(const LineAgent&) = delete;
    LineAgent& operator=(const LineAgent&) = delete;

    // Listens. Throws platform::Error.
    void start();
    // Registers with the line's registrar, if it has one, and keeps the registration fresh.
    void startRegistration();
    // Ends the calls and removes the registration; the line keeps listening (and answers 480).
    void stop();
    // Stops, and calls `done` once the stack has nothing more to send (or the caller gives up
    // waiting and destroys the agent).
    void shutdown(std::function<void()> done);

    const std::shared_ptr<SipLine>& line() const { return line_; }
    const std::shared_ptr<SipLoop>& loop() const { return loop_; }
    struct sip* sip() const {
        return sip_;
    }
    // Our address for a call's media: the listening address, or the one the INVITE reached.
    struct sa localAddress(const struct sip_msg* invite) const;
    // Whether a request from there came through the line's registrar or outbound proxy.
    bool fromPeer(const struct sa& source) const;
    void forget(CallSession* session);
    RtpSockets& rtpSockets() { return rtpSockets_; }

  private:
    static bool onAnyRequest(const struct sip_msg* msg, void* arg);
    static bool onOtherRequest(const struct sip_msg* msg, void* arg);
    static void onInvite(const struct sip_msg* msg, void* arg);
    static void onExit(void* arg);
    static void onClosedCheck(void* arg);
    // Calls the shutdown's `done` once the stack has exited and the unregistering REGISTER
    // has its answer.
    void checkClosed();
    static void onResolveTimer(void* arg);
    void trustPeers();

    std::shared_ptr<SipLine> line_;
    std::shared_ptr<SipLoop> loop_;
    struct sa listen_ {};
    struct dnsc* dnsc_ = nullptr;
    struct tls* tls_ = nullptr;  // a TLS line's, which checks the provider's certificate
    struct sip* sip_ = nullptr;
    struct sip_lsnr* checks_ = nullptr;
    struct sip_lsnr* others_ = nullptr;
    struct sipsess_sock* sessions_ = nullptr;
    std::unique_ptr<LineRegistration> registration_;
    InviteGate gate_;
    std::unique_ptr<PeerResolver> resolver_;
    struct tmr resolveTimer_ {};
    struct tmr closedTimer_ {};
    bool exited_ = false;
    // Before the calls: a call that ends as the agent goes gives its socket back.
    RtpSockets rtpSockets_;
    std::vector<std::shared_ptr<CallSession>> calls_;
    std::function<void()> done_;
    bool closing_ = false;
};

}  // namespace platform::telephony::sip
