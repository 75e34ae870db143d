#pragma once

#include <portaudio.h>
#include <atomic>
#include <memory>

#include "platform/sound/Backend.h"
#include "platform/sound/portaudio/PaSession.h"

// The devices of the PortAudio backend. Each start() opens a PortAudio stream at the device's
// own rate and closes it when the Stream goes, so an idle device holds nothing open.
namespace platform::sound {

class PaOutput : public OutputDevice {
  public:
    PaOutput(std::shared_ptr<PaSession> session, PaDeviceIndex index, DeviceInfo info)
        : session_(std::move(session)), index_(index), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override;

  private:
    std::shared_ptr<PaSession> session_;
    PaDeviceIndex index_;
    DeviceInfo info_;
};

class PaInput : public InputDevice {
  public:
    PaInput(std::shared_ptr<PaSession> session, PaDeviceIndex index, DeviceInfo info)
        : session_(std::move(session)), index_(index), info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    // Both widths: the capture buffer narrows the 16-bit samples itself.
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override;

  private:
    std::shared_ptr<PaSession> session_;
    PaDeviceIndex index_;
    DeviceInfo info_;
};

// What "" selects when PortAudio has no device of that kind: it exists so that the failure comes
// from start() with the reason, like any other device that cannot open.
class MissingOutput : public OutputDevice {
  public:
    explicit MissingOutput(QString reason) : reason_(std::move(reason)) {}
    DeviceInfo info() const override;
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override;

  private:
    QString reason_;
};

class MissingInput : public InputDevice {
  public:
    explicit MissingInput(QString reason) : reason_(std::move(reason)) {}
    DeviceInfo info() const override;
    bool supportsBits(int bits) const override { return bits == 8 || bits == 16; }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override;

  private:
    QString reason_;
};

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
