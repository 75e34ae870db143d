#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

class SipLine;

// A line's registration with its registrar: REGISTER with digest authentication (the password
// sent once per attempt), refreshed before the registrar's expiry, tried again after every
// failure (at once when a refresh fails, else after the line's retry wait, doubling up to its
// longest), CRLF keep-alives while registered, and the address the registrar saw us at (Via
// received/rport) as the Contact when it differs from ours. One REGISTER at a time: one left
// unanswered past the line's window fails the attempt but stays in flight, its answer still
// counts, and the next attempt waits for it to end. Each verdict goes to the line. SIP loop only.
class LineRegistration {
  public:
    // `tls`: a TLS line's context, which knows why a connection's certificate was refused.
    LineRegistration(std::shared_ptr<SipLine> line, struct sip* sip, struct tls* tls = nullptr);
    // Drops what is in flight without unregistering; call stop() first for that.
    ~LineRegistration();
    LineRegistration(const LineRegistration&) = delete;
    LineRegistration& operator=(const LineRegistration&) = delete;

    void start();
    // Ends the registration: a REGISTER with expiry 0 when the registrar holds a binding.
    void stop();
    // Whether that REGISTER (or its answer to a challenge) still waits for the registrar's
    // final answer. sip_close does not wait for it: the stack must stay until it has come.
    bool unregistering() const { return unregistering_; }

    // Called with the registrar's address whenever it answers (for the line's peer checks).
    std::function<void(const struct sa&)> onRegistrarAnswered;

  private:
    void attempt();
    int send();
    // Answers a challenge with one authenticated retry; false when that retry was used up.
    bool authenticate(const struct sip_msg* challenge);
    void succeeded(const struct sip_msg* msg);
    // The REGISTER in flight ended without a binding: the attempt fails, unless it already did.
    void ended(const QString& reason);
    void failed(const QString& reason);
    void schedule(uint64_t ms, void (*handler)(void*));
    QString errorReason(int err) const;

    static int onSend(enum sip_transp tp, const struct sa* src, const struct sa* dst,
                      struct mbuf* mb, void* arg);
    static void onResponse(int err, const struct sip_msg* msg, void* arg);
    static int onAuth(char** user, char** password, const char* realm, void* arg);
    static void onTimer(void* arg);
    static void onDeadline(void* arg);
    static void onKeepalive(void* arg);
    static void onConnectionLost(int err, void* arg);

    std::shared_ptr<SipLine> line_;
    struct sip* sip_;
    struct tls* tls_;
    std::string registrarHost_;
    struct sip_dialog* dialog_ = nullptr;
    struct sip_auth* auth_ = nullptr;
    struct sip_request* request_ = nullptr;
    struct tmr timer_ {};      // the next attempt or refresh
    struct tmr deadline_ {};   // the answer to the REGISTER in flight
    struct tmr keepalive_ {};  // the next CRLF keep-alive over UDP
    // Over TCP and TLS, the stack's keep-alive on the registrar's connection, which also says
    // when that connection is gone.
    struct sip_keepalive* connection_ = nullptr;
    bool running_ = false;
    bool registered_ = false;  // the registrar holds our binding
    bool unregistering_ = false;
    bool overdue_ = false;   // the attempt failed at its deadline; its REGISTER is still in flight
    bool due_ = false;       // the next attempt waits for the REGISTER in flight to end
    uint32_t failures_ = 0;  // attempts failed in a row since the last success
    int authRetries_ = 0;    // authenticated retries of the REGISTER in flight
    bool minExpiresRetried_ = false;
    uint32_t expires_ = 0;      // what we ask for
    struct sa registrar_ {};    // where the last REGISTER went
    struct sa sentContact_ {};  // the Contact address of the last REGISTER
    struct sa public_ {};       // the address the registrar saw us at, when it differs
    struct sa stale_ {};        // a Contact address to remove with the next REGISTER
};

}  // namespace platform::telephony::sip
