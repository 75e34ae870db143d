/*
 * Lists PortAudio's devices and names a default for each direction. The public calls all go
 * through load(), which on first use starts a PaSession, walks the device table once and fills the
 * two lists and the two defaults; later calls return those stored results. Each device receives
 * the shared session, so PortAudio stays up while a device is still held, even after the backend
 * has gone. Nothing here locks, so the calls must come from one thread.
 */
#include "platform/sound/portaudio/PortAudioBackend.h"

#include <QCoreApplication>

#include "platform/sound/PortAudioModule.h"

#include <map>

#include "platform/sound/portaudio/PaDevices.h"
#include "platform/sound/portaudio/PaSession.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::PortAudioBackend)
};
}  // namespace

namespace {

class PortAudioBackend : public Backend {
  public:
    std::vector<std::shared_ptr<OutputDevice>> outputs() override {
        load();
        return outputs_;
    }
    std::vector<std::shared_ptr<InputDevice>> inputs() override {
        load();
        return inputs_;
    }
    std::shared_ptr<OutputDevice> defaultOutput() override {
        load();
        return defaultOutput_;
    }
    std::shared_ptr<InputDevice> defaultInput() override {
        load();
        return defaultInput_;
    }

  private:
    // Starting PortAudio scans every device, which takes tens of milliseconds and, with ALSA,
    // opens each one briefly; a program that never plays on the PC's sound card never pays it.
    void load() {
        // session_ doubles as the "already loaded" mark. It is set even when PortAudio failed to
        // start, so a failure is remembered too and later calls do not try again.
        if (session_) return;
        session_ = std::make_shared<PaSession>();
        // A failed session gives no devices and no defaults, so the loop below does nothing.
        // PortAudio reports an error here as a negative count, which skips the loop as well.
        const PaDeviceIndex count = session_->ok() ? Pa_GetDeviceCount() : 0;
        const PaDeviceIndex defaultOut = session_->ok() ? Pa_GetDefaultOutputDevice() : paNoDevice;
        const PaDeviceIndex defaultIn = session_->ok() ? Pa_GetDefaultInputDevice() : paNoDevice;
        std::map<QString, int> seen;  // the same name twice within a host API gets a count
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
            const PaHostApiInfo* api = d ? Pa_GetHostApiInfo(d->hostApi) : nullptr;
            if (!d || !api) continue;
            const QString name = QString::fromUtf8(d->name);
            auto seed = [&](const char* direction) {
                const QString base = QStringLiteral("portaudio/%1/%2/%3")
                                         .arg(QString::fromUtf8(api->name), direction, name);
                // The direction is part of base, so outputs and inputs are counted apart. The
                // first device of a name keeps the plain seed and the second gets "#1", which
                // keeps their identifiers distinct; the numbers follow PortAudio's index order.
                const int n = seen[base]++;
                return n == 0 ? base : QStringLiteral("%1#%2").arg(base).arg(n);
            };
            // A device with channels in both directions becomes two entries, one in each list,
            // with the same index.
            if (d->maxOutputChannels > 0) {
                auto dev = std::make_shared<PaOutput>(session_, i,
                                                      DeviceInfo{name, stableGuid(seed("out"))});
                outputs_.push_back(dev);
                if (i == defaultOut) defaultOutput_ = dev;
            }
            if (d->maxInputChannels > 0) {
                auto dev = std::make_shared<PaInput>(session_, i,
                                                     DeviceInfo{name, stableGuid(seed("in"))});
                inputs_.push_back(dev);
                if (i == defaultIn) defaultInput_ = dev;
            }
        }
        // PortAudio may name no default even when outputs_ has entries. The placeholder goes only
        // into defaultOutput_, not into the list, so callers get a non-null device whose start()
        // throws this reason.
        if (!defaultOutput_)
            defaultOutput_ =
                missingOutput(session_->ok() ? Text::tr("No sound playback device was found.")
                                             : session_->error());
        if (!defaultInput_)
            defaultInput_ =
                missingInput(session_->ok() ? Text::tr("No sound capture device was found.")
                                            : session_->error());
    }

    std::shared_ptr<PaSession> session_;
    std::vector<std::shared_ptr<OutputDevice>> outputs_;
    std::vector<std::shared_ptr<InputDevice>> inputs_;
    std::shared_ptr<OutputDevice> defaultOutput_;
    std::shared_ptr<InputDevice> defaultInput_;
};

}  // namespace

std::shared_ptr<Backend> makePortAudioBackend() {
    return std::make_shared<PortAudioBackend>();
}

}  // namespace platform::sound

// The module's one exported symbol (see platform/sound/PortAudioModule.h).
extern "C" __attribute__((visibility("default"))) platform::sound::Backend*
kestrin_portaudio_backend() {
    // Nothing here keeps the new object, so it belongs to the caller. Creating it is cheap:
    // PortAudio starts only with the first call that needs devices.
    return new platform::sound::PortAudioBackend;
}
