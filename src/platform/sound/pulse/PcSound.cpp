/*
 * Offers the PC's sound devices through whichever system is available: the sound server first,
 * ALSA if there is none. The first call for a list or a default makes the choice in chosen(), and
 * later calls are passed on to the same backend. When neither can be had, the lists are empty and
 * the defaults are NoOutput and NoInput, which carry the reason until start() throws it.
 */
#include "platform/sound/pulse/PcSound.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <chrono>

#include "platform/Error.h"
#include "platform/sound/AlsaModule.h"
#include "platform/sound/pulse/PulseBackend.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    // The class named here is the context under which translations are looked up, so changing it
    // would detach the existing ones.
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PcSound)
};
}  // namespace

namespace {

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcPcSound, "kestrin.sound.choice", QtWarningMsg)

// A local server answers in a few milliseconds; a missing one fails at once.
constexpr auto kServerAnswer = 2s;

class NoOutput : public OutputDevice {
  public:
    explicit NoOutput(QString reason) : reason_(std::move(reason)) {}
    DeviceInfo info() const override {
        return {Text::tr("No sound playback device"), stableGuid(QStringLiteral("pc/none/out"))};
    }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource>) override {
        throw Error(reason_);
    }

  private:
    QString reason_;
};

class NoInput : public InputDevice {
  public:
    explicit NoInput(QString reason) : reason_(std::move(reason)) {}
    DeviceInfo info() const override {
        return {Text::tr("No sound capture device"), stableGuid(QStringLiteral("pc/none/in"))};
    }
    // Accepts both widths although nothing can record, so a caller that checks the width first
    // still gets as far as start() and its reason.
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink>) override { throw Error(reason_); }

  private:
    QString reason_;
};

class PcSoundBackend : public Backend {
  public:
    std::vector<std::shared_ptr<OutputDevice>> outputs() override {
        Backend* b = chosen();
        return b ? b->outputs() : std::vector<std::shared_ptr<OutputDevice>>{};
    }
    std::vector<std::shared_ptr<InputDevice>> inputs() override {
        Backend* b = chosen();
        return b ? b->inputs() : std::vector<std::shared_ptr<InputDevice>>{};
    }
    std::shared_ptr<OutputDevice> defaultOutput() override {
        Backend* b = chosen();
        auto d = b ? b->defaultOutput() : nullptr;
        // Covers both a missing backend and a backend without a default, so the result is never
        // null. chosen() has to run first, because it is what fills reason_.
        return d ? d : std::make_shared<NoOutput>(reason_);
    }
    std::shared_ptr<InputDevice> defaultInput() override {
        Backend* b = chosen();
        auto d = b ? b->defaultInput() : nullptr;
        return d ? d : std::make_shared<NoInput>(reason_);
    }

  private:
    // The pointer is borrowed: backend_ owns the object and is not replaced once set. Null means
    // that both attempts failed.
    Backend* chosen() {
        if (tried_) return backend_.get();
        // Set before the attempts, so their outcome is final either way: a sound server that
        // starts later is not noticed by this object.
        tried_ = true;
        QString noServer, noModule;
        backend_ = makePulseBackend(kServerAnswer, &noServer);
        if (backend_) {
            qCDebug(lcPcSound, "PC sound through the sound server");
            return backend_.get();
        }
        backend_ = loadAlsaBackend(&noModule);
        if (backend_) {
            qCDebug(lcPcSound, "No sound server (%s): PC sound through ALSA",
                    qUtf8Printable(noServer));
            return backend_.get();
        }
        // Reached only when both attempts failed, so the message can give both causes. It is kept
        // because the default devices are made from it on later calls too.
        reason_ = Text::tr("No sound server answers (%1), and ALSA is not available (%2).")
                      .arg(noServer, noModule);
        return nullptr;
    }

    bool tried_ = false;
    std::shared_ptr<Backend> backend_;
    QString reason_;
};

}  // namespace

// Neither system is contacted here; that waits for the first call on the backend.
std::shared_ptr<Backend> makePcSoundBackend() {
    return std::make_shared<PcSoundBackend>();
}

}  // namespace platform::sound
