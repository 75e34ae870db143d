#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/telephony/Provider.h"
#include "platform/telephony/modem/ModemConfig.h"

namespace platform::sound {
class LineAudioBackend;
class SoundService;
}  // namespace platform::sound

namespace platform::telephony::modem {

class ModemLine;

// The telephony provider of landlines through voice modems. Its lines' audio devices are
// numbered from `firstIndex` (after the lines of the providers before it), and added to `sound`,
// which must outlive it. initialize() starts each line's thread, which sets its modem up;
// shutdown() ends a call and puts every modem on hook. GUI thread.
class ModemProvider : public Provider {
  public:
    ModemProvider(sound::SoundService& sound, std::vector<ModemLineConfig> lines,
                  uint32_t firstIndex = 0);
    ~ModemProvider() override;

    void initialize(EventSink& sink) override;
    void shutdown() override;
    std::vector<std::shared_ptr<ITAddress>> addresses() override;

    const std::vector<std::shared_ptr<ModemLine>>& lines() const { return lines_; }

  private:
    sound::SoundService& sound_;
    std::shared_ptr<sound::LineAudioBackend> backend_;
    std::vector<std::shared_ptr<ModemLine>> lines_;
};

// The modem lines of lines.ini (none without the file); `problem`, when given, gets the text
// that tells the owner what in the file's modem lines cannot be read.
std::shared_ptr<Provider> makeModemProvider(sound::SoundService& sound, uint32_t firstIndex,
                                            QString* problem = nullptr);

}  // namespace platform::telephony::modem
