/*
 * Owns the modem lines and the audio backend they share, and starts and stops their threads with
 * the provider. A new line gets a wave device number and a channel from the backend. initialize()
 * keeps the sink, and a kept sink marks the provider as running: lines added or replaced later
 * start at once if there is one, else with the next initialize().
 */
#include "platform/telephony/modem/ModemProvider.h"

#include <QCoreApplication>
#include <algorithm>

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
        // With firstIndex 2, three lines get 2, 3 and 4.
        const uint32_t n = firstIndex + i;
        lines_.push_back(std::make_shared<ModemLine>(lines[i], n, backend_->addLine(n)));
    }
    sound_.addBackend(backend_);
}

ModemProvider::~ModemProvider() {
    // The threads stop before the backend is removed, as they carry audio through its channels.
    shutdown();
    sound_.removeBackend(backend_);
}

void ModemProvider::initialize(EventSink& sink) {
    sink_ = &sink;
    for (auto& l : lines_) l->start(&sink);
}

void ModemProvider::shutdown() {
    for (auto& l : lines_) l->stop();
    sink_ = nullptr;
}

std::shared_ptr<ModemLine> ModemProvider::addLine(const ModemLineConfig& config, uint32_t index) {
    auto line = std::make_shared<ModemLine>(config, index, backend_->addLine(index));
    lines_.push_back(line);
    if (sink_) line->start(sink_);
    return line;
}

std::shared_ptr<ModemLine> ModemProvider::replaceLine(const QString& group,
                                                      const ModemLineConfig& config) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const auto& l) { return l->config().group == group; });
    if (it == lines_.end()) return nullptr;
    // Stopped first: the new line may open the same modem.
    (*it)->stop();
    // The old number and channel go over to the new line, which also takes the old one's place in
    // the list.
    auto line = std::make_shared<ModemLine>(config, (*it)->waveDeviceId(QStringLiteral("wave/out")),
                                            (*it)->channel());
    *it = line;
    if (sink_) line->start(sink_);
    return line;
}

bool ModemProvider::removeLine(const QString& group) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const auto& l) { return l->config().group == group; });
    if (it == lines_.end()) return false;
    // Keeps the line alive past the erase, so that it can be stopped and asked its number before
    // the backend drops its channel.
    const std::shared_ptr<ModemLine> line = *it;
    lines_.erase(it);
    line->stop();
    backend_->removeLine(line->waveDeviceId(QStringLiteral("wave/out")));
    return true;
}

std::vector<std::shared_ptr<ITAddress>> ModemProvider::addresses() {
    return {lines_.begin(), lines_.end()};
}

std::shared_ptr<Provider> makeModemProvider(sound::SoundService& sound, uint32_t firstIndex,
                                            QString* problem) {
    // With a fault in the file the list is empty, and the provider is made all the same, ready for
    // addLine().
    ModemLinesFile file = loadModemLines();
    if (problem && !file.problems.isEmpty())
        *problem = Text::tr(
                       "The modem lines of lines.ini cannot be read as written, so none "
                       "is used:\r%1")
                       .arg(file.problems.join(QLatin1Char('\r')));
    return std::make_shared<ModemProvider>(sound, std::move(file.lines), firstIndex);
}

}  // namespace platform::telephony::modem
