#pragma once

#include <memory>
#include <string>

#include "platform/sound/Backend.h"

// The devices of the ALSA backend. Each start() opens its ALSA PCM and gives it a thread of its
// own that moves the sound between the device and the source or sink, asleep in poll() until the
// device can take or give a period; the PCM closes when the sound has played out or the Stream
// goes, so an idle device holds nothing open.
namespace platform::sound {

// What a device of either kind holds: the PCM name ALSA opens (e.g. "default", "plughw:0,0") and
// its description.
template <class Kind>
class AlsaDevice : public Kind {
  public:
    AlsaDevice(std::string pcm, DeviceInfo info) : pcm_(std::move(pcm)), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }

  protected:
    std::string pcm_;
    DeviceInfo info_;
};

class AlsaOutput : public AlsaDevice<OutputDevice> {
  public:
    using AlsaDevice::AlsaDevice;
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override;
};

class AlsaInput : public AlsaDevice<InputDevice> {
  public:
    using AlsaDevice::AlsaDevice;
    // Both widths: the capture buffer narrows the 16-bit samples itself.
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override;
};

// What "" selects when ALSA has no device of a kind: it exists so that the failure comes from
// start() with the reason, like any other device that cannot open.
std::shared_ptr<OutputDevice> missingOutput(QString reason);
std::shared_ptr<InputDevice> missingInput(QString reason);

}  // namespace platform::sound
