/*
 * Presents the sound server's sinks and sources as Backend devices. Every enumeration or default
 * lookup first asks Connection for a live context, then hands that context to the device objects
 * it builds. A device passes its context on to the stream functions when started, so devices from
 * before a reconnect stay tied to the old connection and keep it alive through their shared
 * pointer.
 */
#include "platform/sound/pulse/PulseBackend.h"

#include <QCoreApplication>

#include "platform/Error.h"
#include "platform/sound/pulse/PulseContext.h"
#include "platform/sound/pulse/PulseStreams.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    // The string is the translation context under which tr() looks these texts up; changing it
    // detaches existing translations.
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PulseBackend)
};
}  // namespace

namespace {

using namespace std::chrono_literals;

// The connection the devices share; made anew when the server went away and came back.
class Connection {
  public:
    explicit Connection(std::shared_ptr<PulseContext> c) : context_(std::move(c)) {}

    // Never returns null: when reconnecting fails, the old dead context is handed back, its
    // sinks() and sources() come out empty, and starting a device on it throws.
    std::shared_ptr<PulseContext> get() {
        bool up = false;
        {
            // Held for the check alone. The assignment below may destroy the old context, whose
            // destructor takes this lock and stops the thread, so the guard must be gone by then.
            PulseContext::Lock lock(*context_);
            up = context_->ready();
        }
        // May hold up the calling thread for as long as two seconds; the reason for a failure is
        // dropped here.
        if (!up)
            if (auto fresh = PulseContext::connect(2s, nullptr)) context_ = std::move(fresh);
        return context_;
    }

  private:
    std::shared_ptr<PulseContext> context_;
};

// Opens nothing until start(). An empty device_ reaches libpulse as a null name, which is how the
// server's default gets chosen at that moment.
class PulseOutput : public OutputDevice {
  public:
    PulseOutput(std::shared_ptr<PulseContext> c, QString device, DeviceInfo info)
        : context_(std::move(c)), device_(std::move(device)), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override {
        return startPulsePlayback(context_, device_, info_.name, std::move(source));
    }

  private:
    std::shared_ptr<PulseContext> context_;
    QString device_;
    DeviceInfo info_;
};

class PulseInput : public InputDevice {
  public:
    PulseInput(std::shared_ptr<PulseContext> c, QString device, DeviceInfo info)
        : context_(std::move(c)), device_(std::move(device)), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    // The server delivers 8000 Hz mono 16-bit; the capture buffer narrows to 8 bits itself.
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override {
        return startPulseCapture(context_, device_, info_.name, std::move(sink));
    }

  private:
    std::shared_ptr<PulseContext> context_;
    QString device_;
    DeviceInfo info_;
};

// The identifier hashes direction and server name, such as "pulse/out/" followed by the sink's
// name, so a changed description leaves it alone and a sink and a source sharing a name stay
// distinct.
DeviceInfo describe(const PulseContext::Device& d, const char* direction) {
    return {d.description,
            stableGuid(QStringLiteral("pulse/%1/%2").arg(QLatin1String(direction), d.name))};
}

class PulseBackend : public Backend {
  public:
    explicit PulseBackend(std::shared_ptr<PulseContext> c) : connection_(std::move(c)) {}

    std::vector<std::shared_ptr<OutputDevice>> outputs() override {
        auto c = connection_.get();
        std::vector<std::shared_ptr<OutputDevice>> list;
        for (const auto& d : c->sinks())
            list.push_back(std::make_shared<PulseOutput>(c, d.name, describe(d, "out")));
        return list;
    }
    std::vector<std::shared_ptr<InputDevice>> inputs() override {
        auto c = connection_.get();
        std::vector<std::shared_ptr<InputDevice>> list;
        for (const auto& d : c->sources())
            list.push_back(std::make_shared<PulseInput>(c, d.name, describe(d, "in")));
        return list;
    }
    // The server's default at the moment the sound starts, so a change of the default in the
    // desktop's sound settings applies to the next sound.
    std::shared_ptr<OutputDevice> defaultOutput() override {
        auto c = connection_.get();
        // The identifier has the form describe() would give an empty name, so it does not follow
        // whichever sink is the default.
        return std::make_shared<PulseOutput>(
            c, QString(),
            DeviceInfo{Text::tr("Default sound output"), stableGuid(QStringLiteral("pulse/out/"))});
    }
    std::shared_ptr<InputDevice> defaultInput() override {
        auto c = connection_.get();
        return std::make_shared<PulseInput>(
            c, QString(),
            DeviceInfo{Text::tr("Default sound input"), stableGuid(QStringLiteral("pulse/in/"))});
    }

  private:
    Connection connection_;
};

}  // namespace

std::shared_ptr<Backend> makePulseBackend(std::chrono::milliseconds timeout, QString* why) {
    auto c = PulseContext::connect(timeout, why);
    if (!c) return nullptr;
    return std::make_shared<PulseBackend>(std::move(c));
}

}  // namespace platform::sound
