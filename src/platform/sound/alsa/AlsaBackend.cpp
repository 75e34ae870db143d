#include "platform/sound/alsa/AlsaBackend.h"

#include <alsa/asoundlib.h>

#include <QCoreApplication>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/sound/AlsaModule.h"
#include "platform/sound/alsa/AlsaDevices.h"
#include "platform/sound/alsa/AlsaNames.h"
#include "platform/sound/alsa/AlsaPcm.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::AlsaBackend)
};
}  // namespace

namespace {

// Whether the configuration defines the PCM `name` in a way that holds on this machine (its card
// exists, its arguments resolve), and it is a device rather than a filter over another one or the
// discarding "null". Reads the configuration only: nothing is opened, no plug-in is loaded.
bool isDevice(const char* name) {
    snd_config_t* definition = nullptr;
    if (snd_config_search_definition(snd_config, "pcm", name, &definition) < 0) return false;
    snd_config_t* node = nullptr;
    const char* type = nullptr;
    bool device = snd_config_search(definition, "slave", &node) < 0;
    if (snd_config_search(definition, "type", &node) >= 0 &&
        snd_config_get_string(node, &type) >= 0)
        device = device && std::string(type) != "null";
    snd_config_delete(definition);
    return device;
}

// A text ALSA allocated, as a string; null stays empty.
std::string taken(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

class AlsaBackend : public Backend {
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
    void load() {
        if (loaded_) return;
        loaded_ = true;
        routeAlsaMessages();
        // ALSA's configuration as it is now, not as an earlier backend found it: what it defines
        // depends on the environment (ALSA_CONFIG_PATH, and its PulseAudio hook, which makes the
        // server the default where one answers). A device that is open keeps what it was opened
        // with.
        snd_config_update_free_global();
        if (snd_config_update() < 0) {
            noDevices(Text::tr("ALSA's configuration cannot be read."));
            return;
        }
        if (isDevice("default")) {
            add("default", QStringLiteral("default"), true, true);
            defaultOutput_ = outputs_.front();
            defaultInput_ = inputs_.front();
        }
        addCards();
        addNamed();
        noDevices(QString());
    }

    void add(const std::string& pcm, const QString& name, bool playback, bool capture) {
        if (playback)
            outputs_.push_back(
                std::make_shared<AlsaOutput>(pcm, DeviceInfo{name, alsaDeviceGuid(name, true)}));
        if (capture)
            inputs_.push_back(
                std::make_shared<AlsaInput>(pcm, DeviceInfo{name, alsaDeviceGuid(name, false)}));
    }

    // Each card's PCM devices, from its control interface. They open through ALSA's plug layer
    // on the card itself, which converts the sample format and channels but not the rate.
    void addCards() {
        snd_ctl_card_info_t* card = nullptr;
        snd_pcm_info_t* info = nullptr;
        snd_ctl_card_info_alloca(&card);
        snd_pcm_info_alloca(&info);
        for (int c = -1; snd_card_next(&c) == 0 && c >= 0;) {
            snd_ctl_t* ctl = nullptr;
            if (snd_ctl_open(&ctl, ("hw:" + std::to_string(c)).c_str(), 0) < 0) continue;
            if (snd_ctl_card_info(ctl, card) < 0) {
                snd_ctl_close(ctl);
                continue;
            }
            const QString cardName = QString::fromUtf8(snd_ctl_card_info_get_name(card));
            for (int d = -1; snd_ctl_pcm_next_device(ctl, &d) == 0 && d >= 0;) {
                QString deviceName;
                bool has[2] = {false, false};
                for (snd_pcm_stream_t s : {SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK}) {
                    snd_pcm_info_set_device(info, unsigned(d));
                    snd_pcm_info_set_subdevice(info, 0);
                    snd_pcm_info_set_stream(info, s);
                    if (snd_ctl_pcm_info(ctl, info) < 0) continue;
                    has[s] = true;
                    deviceName = QString::fromUtf8(snd_pcm_info_get_name(info));
                }
                if (has[SND_PCM_STREAM_PLAYBACK] || has[SND_PCM_STREAM_CAPTURE])
                    add("plughw:" + std::to_string(c) + "," + std::to_string(d),
                        hardwareDeviceName(cardName, deviceName, c, d),
                        has[SND_PCM_STREAM_PLAYBACK], has[SND_PCM_STREAM_CAPTURE]);
            }
            snd_ctl_close(ctl);
        }
    }

    // The configuration's named PCMs that it lists for people to choose ("pulse", "jack", one of
    // the owner's own), those of a card aside: the cards' devices are listed above.
    void addNamed() {
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0) return;
        std::set<std::string> named;  // a name the hints give twice is listed once
        for (void** h = hints; *h; ++h) {
            const std::string name = taken(snd_device_name_get_hint(*h, "NAME"));
            const std::string io = taken(snd_device_name_get_hint(*h, "IOID"));
            if (name.empty() || name == "default" || name.find(':') != std::string::npos ||
                !named.insert(name).second || !isDevice(name.c_str()))
                continue;
            add(name, QString::fromUtf8(name), io != "Input", io != "Output");
        }
        snd_device_name_free_hint(hints);
    }

    // The "" devices where there is none of a kind: their start() fails with `reason`, else
    // with a sentence saying that no device was found.
    void noDevices(const QString& reason) {
        if (!defaultOutput_)
            defaultOutput_ = missingOutput(
                reason.isEmpty() ? Text::tr("No sound playback device was found.") : reason);
        if (!defaultInput_)
            defaultInput_ = missingInput(
                reason.isEmpty() ? Text::tr("No sound capture device was found.") : reason);
    }

    bool loaded_ = false;
    std::vector<std::shared_ptr<OutputDevice>> outputs_;
    std::vector<std::shared_ptr<InputDevice>> inputs_;
    std::shared_ptr<OutputDevice> defaultOutput_;
    std::shared_ptr<InputDevice> defaultInput_;
};

}  // namespace

std::shared_ptr<Backend> makeAlsaBackend() {
    return std::make_shared<AlsaBackend>();
}

}  // namespace platform::sound

// The module's one exported symbol (see platform/sound/AlsaModule.h).
extern "C" __attribute__((visibility("default"))) platform::sound::Backend* kestrin_alsa_backend() {
    return new platform::sound::AlsaBackend;
}
