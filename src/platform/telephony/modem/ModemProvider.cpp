#include "platform/telephony/modem/ModemProvider.h"

#include <QCoreApplication>

#include "platform/sound/SoundService.h"
#include "platform/sound/line/LineAudioBackend.h"
#include "platform/telephony/modem/ModemLine.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemProvider)
};
}  // namespace

ModemProvider::ModemProvider(sound::SoundService& sound, std::vector<ModemLineConfig> lines,
                             uint32_t firstIndex)
    : sound_(sound), backend_(std::make_shared<sound::LineAudioBackend>()) {
    for (uint32_t i = 0; i < lines.size(); ++i) {
        const uint32_t n = firstIndex + i;
        lines_.push_back(std::make_shared<ModemLine>(lines[i], n, backend_->addLine(n)));
    }
    sound_.addBackend(backend_);
}

ModemProvider::~ModemProvider() {
    shutdown();
    sound_.removeBackend(backend_);
}

void ModemProvider::initialize(EventSink& sink) {
    for (auto& l : lines_) l->start(&sink);
}

void ModemProvider::shutdown() {
    for (auto& l : lines_) l->stop();
}

std::vector<std::shared_ptr<ITAddress>> ModemProvider::addresses() {
    return {lines_.begin(), lines_.end()};
}

std::shared_ptr<Provider> makeModemProvider(sound::SoundService& sound, uint32_t firstIndex,
                                            QString* problem) {
    ModemLinesFile file = loadModemLines();
    if (problem && !file.problems.isEmpty())
        *problem = Text::tr(
                       "The modem lines of lines.ini cannot be read as written, so none "
                       "is used:\r%1")
                       .arg(file.problems.join(QLatin1Char('\r')));
    return std::make_shared<ModemProvider>(sound, std::move(file.lines), firstIndex);
}

}  // namespace platform::telephony::modem
