#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "platform/telephony/Interfaces.h"
#include "platform/telephony/sip/CallerId.h"

namespace platform::telephony::sip {

class CallSession;
class SipLine;
class SipLoop;

// A SIP call as the machine sees it. Its session lives on the SIP loop; every operation that
// acts on the call is carried out there and waited for, so failures are thrown here.
//
// Threads: the Call methods run on the GUI thread; setState() and detecting() are for the SIP
// loop and the call's media thread.
class SipCall : public Call, public std::enable_shared_from_this<SipCall> {
  public:
    SipCall(std::shared_ptr<SipLine> line, std::shared_ptr<SipLoop> loop,
            std::optional<CallerIdentity> caller);

    CALL_STATE CallState() override { return state_.load(); }
    QString CallInfoString(CALLINFO_STRING which) override;
    std::shared_ptr<ITAddress> Address() override;
    void Answer() override;
    void Disconnect(DISCONNECT_CODE code) override;
    void DetectDigits(int32_t digitMode) override;
    void GenerateDigits(const QString& digits, int32_t digitMode) override;

    // SIP loop.
    void bind(std::weak_ptr<CallSession> session) { session_ = std::move(session); }
    // Changes the state and raises the state event; a disconnected call leaves its line.
    void setState(CALL_STATE state);
    SipLine& line() { return *line_; }

    // Media thread.
    bool detecting() const { return detecting_.load(); }

  private:
    std::shared_ptr<CallSession> session() const;  // SIP loop only; throws when gone

    std::shared_ptr<SipLine> line_;
    std::shared_ptr<SipLoop> loop_;
    const std::optional<CallerIdentity> caller_;
    std::weak_ptr<CallSession> session_;
    std::atomic<CALL_STATE> state_{CS_OFFERING};
    std::atomic<bool> detecting_{false};
};

}  // namespace platform::telephony::sip
