#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/telephony/Interfaces.h"
#include "platform/telephony/modem/CallerIdLines.h"

namespace platform::telephony::modem {

class ModemLine;

// A call on a modem line. The operations that act on the call are carried out by the line's
// thread and waited for, so their failures are thrown here.
//
// Threads: the Call methods run on the GUI thread; the rest is for the line's thread.
class ModemCall : public Call, public std::enable_shared_from_this<ModemCall> {
  public:
    explicit ModemCall(std::shared_ptr<ModemLine> line) : line_(std::move(line)) {}

    CALL_STATE CallState() override { return state_.load(); }
    // Fields the modem did not send read "UNKNOWN"; a call without any caller-ID throws.
    QString CallInfoString(CALLINFO_STRING which) override;
    std::shared_ptr<ITAddress> Address() override;
    void Answer() override;
    void Disconnect(DISCONNECT_CODE code) override;
    void DetectDigits(int32_t digitMode) override;
    void GenerateDigits(const QString& digits, int32_t digitMode) override;

    // The line's thread.
    void setState(CALL_STATE state);
    void setCallerId(const ModemCallerId& id);
    bool detecting() const { return detecting_.load(); }

  private:
    std::shared_ptr<ModemLine> line_;
    std::atomic<CALL_STATE> state_{CS_OFFERING};
    std::atomic<bool> detecting_{false};
    std::mutex idMutex_;
    ModemCallerId id_;
};

}  // namespace platform::telephony::modem
