#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "platform/telephony/Provider.h"
#include "platform/telephony/sip/LinesConfig.h"

namespace platform::sound {
class LineAudioBackend;
class SoundService;
}  // namespace platform::sound

namespace platform::telephony::sip {

class LineAgent;
class SipLine;
class SipLoop;

// The SIP provider. From construction its lines listen (so their audio devices can be listed,
// and a call that comes while the machine is off, before any switch-on, is answered 480 and can
// be forwarded by the caller's provider). initialize() starts the registrations; shutdown() ends
// the calls and removes the registrations; destruction stops the SIP loop within about two
// seconds, whatever the network does. GUI thread.
class SipProvider : public Provider {
  public:
    SipProvider(sound::SoundService& sound, std::vector<LineConfig> lines);
    ~SipProvider() override;

    void initialize(EventSink& sink) override;
    void shutdown() override;
    std::vector<std::shared_ptr<ITAddress>> addresses() override;

    const std::vector<std::shared_ptr<SipLine>>& lines() const { return lines_; }

    // A line saved while the program runs: it listens at once, is among the addresses, and
    // registers now when the provider is initialised. `index` numbers its audio devices, which
    // no other line of the program may use.
    std::shared_ptr<SipLine> addLine(const LineConfig& config, uint32_t index);
    // A saved change to the line of lines.ini's [group]: its registration is removed (a
    // REGISTER with Expires: 0) and its sockets closed, then the new values listen and, when the
    // provider is initialised, register. A new SipLine with the same audio devices stands for the
    // line from now on, in addresses() too; the old one takes no more calls. Null when the
    // provider has no line of that group.
    std::shared_ptr<SipLine> replaceLine(const QString& group, const LineConfig& config);
    // Drops the line of lines.ini's [group]: unregistered, its sockets closed, its audio devices
    // and its address gone. False when the provider has no line of that group.
    bool removeLine(const QString& group);

    // Registers a line that is not one of the provider's, to see what its registrar says (the
    // line's registrationVerdict()); it takes no calls. endTrial() ends it and its registration.
    std::shared_ptr<SipLine> startTrial(const LineConfig& config);
    void endTrial(const std::shared_ptr<SipLine>& line);

  private:
    struct Teardown;
    struct Handover;

    // On the SIP loop: the line's agent stops and closes, then `next` (null: none) listens in its
    // place, so that the two never hold the same port.
    void handOver(const std::shared_ptr<SipLine>& leaving, std::shared_ptr<SipLine> next,
                  const std::shared_ptr<SipLoop>& loop);
    void handedOver(Handover* handover);

    // Asks the keyring for the line's password, and registers the line once it has it; where the
    // keyring cannot give it, the line says why and asks again once the keyring changes (it is
    // unlocked, or one comes up), or else after its retry wait, doubling with each `failures`.
    void fetchPassword(const std::shared_ptr<SipLine>& line, uint32_t failures = 0);

    sound::SoundService& sound_;
    std::shared_ptr<sound::LineAudioBackend> backend_;
    std::vector<std::shared_ptr<SipLine>> lines_;
    std::shared_ptr<SipLoop> loop_;
    QString loopFailure_;  // why the SIP loop could not start
    bool initialized_ = false;
    EventSink* sink_ = nullptr;  // while initialised
    // The keyring's answers come here (GUI thread); none arrives once the provider is gone.
    std::unique_ptr<QObject> keyringAnswers_;
    // SIP loop only, between initialize() and the end of shutdown().
    std::vector<std::unique_ptr<LineAgent>> agents_;
    std::vector<std::unique_ptr<LineAgent>> trials_;
    // Agents closing for a line changed or dropped. SIP loop only.
    std::vector<std::unique_ptr<Handover>> handovers_;
    // Whether the lines register: from initialize() to shutdown(). SIP loop only.
    bool registering_ = false;
};

}  // namespace platform::telephony::sip
