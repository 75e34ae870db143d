#pragma once

#include <portaudio.h>
#include <atomic>
#include <memory>

#include "platform/Error.h"
#include "platform/sound/Backend.h"
#include "platform/sound/portaudio/PaSession.h"

// The devices of the PortAudio backend. Each start() opens a PortAudio stream at the device's
// own rate and closes it when the Stream goes, so an idle device holds nothing open.
namespace platform::sound {

// What a PortAudio device of either kind holds: the session, PortAudio's index, its description.
template <class Kind>
class PaDevice : public Kind {
  public:
    PaDevice(std::shared_ptr<PaSession> session, PaDeviceIndex index, DeviceInfo info)
        : session_(std::move(session)), index_(index), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }

  protected:
    std::shared_ptr<PaSession> session_;
    PaDeviceIndex index_;
    DeviceInfo info_;
};

class PaOutput : public PaDevice<OutputDevice> {
  public:
    using PaDevice::PaDevice;
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override;
};

class PaInput : public PaDevice<InputDevice> {
  public:
    using PaDevice::PaDevice;
    // Both widths: the capture buffer narrows the 16-bit samples itself.
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override;
};

// What "" selects when PortAudio has no device of a kind: it exists so that the failure comes
// from start() with the reason, like any other device that cannot open. `Start` is what the
// kind's start() takes.
template <class Kind, class Start>
class MissingDevice : public Kind {
  public:
    MissingDevice(QString reason, DeviceInfo info)
        : reason_(std::move(reason)), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    std::unique_ptr<Stream> start(std::shared_ptr<Start>) override { throw Error(reason_); }

  private:
    QString reason_;
    DeviceInfo info_;
};

using MissingOutput = MissingDevice<OutputDevice, PlaybackSource>;

class MissingInput : public MissingDevice<InputDevice, CaptureSink> {
  public:
    using MissingDevice::MissingDevice;
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
};

// The missing devices under their lasting names and identifiers.
std::shared_ptr<OutputDevice> missingOutput(QString reason);
std::shared_ptr<InputDevice> missingInput(QString reason);

// A running playback as the backend's own code and its benchmarks see it.
class PaPlaybackStream : public Stream {
  public:
    // The rate and channel count the device stream runs at.
    virtual int deviceRate() const = 0;
    virtual int deviceChannels() const = 0;
    // Seconds from a sample's leaving the backend until the device plays it, as PortAudio
    // reports it.
    virtual double outputLatency() const = 0;
    // Seconds of silence played before the sound.
    virtual double leadIn() const = 0;
};

}  // namespace platform::sound
