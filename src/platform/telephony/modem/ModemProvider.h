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

    // A line saved while the program runs: among the addresses at once, and its thread sets
    // the modem up now when the provider is initialised. `index` numbers its audio devices,
    // which no other line of the program may use.
    std::shared_ptr<ModemLine> addLine(const ModemLineConfig& config, uint32_t index);
    // A saved change to the line of lines.ini's [group]: the old line's thread ends (the modem on
    // hook and closed, its lock removed) and a new ModemLine with the same audio devices takes
    // its place, set up now when the provider is initialised. Null when there is no such line.
    std::shared_ptr<ModemLine> replaceLine(const QString& group, const ModemLineConfig& config);
    // Drops the line of [group]: the modem closed, its lock removed, its audio devices and its
    // address gone. False when there is no such line.
    bool removeLine(const QString& group);

  private:
    sound::SoundService& sound_;
    std::shared_ptr<sound::LineAudioBackend> backend_;
    std::vector<std::shared_ptr<ModemLine>> lines_;
    EventSink* sink_ = nullptr;  // while initialised
};

// The modem lines of lines.ini (none without the file); `problem`, when given, gets the text
// that tells the owner what in the file's modem lines cannot be read.
std::shared_ptr<Provider> makeModemProvider(sound::SoundService& sound, uint32_t firstIndex,
                                            QString* problem = nullptr);

}  // namespace platform::telephony::modem
