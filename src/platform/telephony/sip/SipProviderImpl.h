#pragma once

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

  private:
    struct Teardown;

    sound::SoundService& sound_;
    std::shared_ptr<sound::LineAudioBackend> backend_;
    std::vector<std::shared_ptr<SipLine>> lines_;
    std::shared_ptr<SipLoop> loop_;
    QString loopFailure_;  // why the SIP loop could not start
    bool initialized_ = false;
    // SIP loop only, between initialize() and the end of shutdown().
    std::vector<std::unique_ptr<LineAgent>> agents_;
};

}  // namespace platform::telephony::sip
