#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/sound/Backend.h"

// Sound devices for tests and the simulated line. They run on the installed VirtualClock: an
// output consumes its source at the source's own rate as the clock advances and keeps what it
// played; an input delivers its samples (a WAV's, a tone, or silence) at 8000 Hz.
namespace platform::sound {

class VirtualOutput : public OutputDevice {
  public:
    explicit VirtualOutput(DeviceInfo info) : info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) override;

    // Makes start() fail with this description ("" to work again).
    void setFailure(const QString& description) { failure_ = description; }
    // Plays at this one rate, converting each sound to it as a real device does (0: at each
    // sound's own rate).
    void setRate(int hz) { rate_ = hz; }

    // Everything played so far, first channel, at the rate of the sources that played.
    const std::vector<int16_t>& played() const { return played_; }
    void clearPlayed() { played_.clear(); }
    int starts() const { return starts_; }
    bool playing() const { return active_ > 0; }

  private:
    friend class VirtualOutputStream;
    DeviceInfo info_;
    QString failure_;
    int rate_ = 0;
    std::vector<int16_t> played_;
    int starts_ = 0;
    int active_ = 0;
};

class VirtualInput : public InputDevice {
  public:
    explicit VirtualInput(DeviceInfo info) : info_(std::move(info)) {}
    DeviceInfo info() const override { return info_; }
    bool supportsBits(int bits) const override { return bits == 8 || (bits == 16 && !refuse16_); }
    std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) override;

    void setRefuse16Bit(bool refuse) { refuse16_ = refuse; }
    void setFailure(const QString& description) { failure_ = description; }
    // Makes the device report that nothing reached it from its source, as a line whose caller
    // sends no packets does.
    void setSourceSilent(bool silent) { sourceSilent_ = silent; }

    // What the device hears from now on: these 8000 Hz samples, then silence.
    void setSamples(std::vector<int16_t> samples);
    // A sine tone from now on, until setSamples.
    void setTone(double hz, int16_t amplitude);
    bool capturing() const { return active_ > 0; }

    // The next n samples the device hears.
    void produce(int16_t* out, size_t n);

  private:
    DeviceInfo info_;
    bool refuse16_ = false;
    bool sourceSilent_ = false;
    QString failure_;
    std::vector<int16_t> samples_;
    size_t pos_ = 0;
    double toneHz_ = 0;
    int16_t toneAmp_ = 0;
    uint64_t tonePhase_ = 0;
    int active_ = 0;
    friend class VirtualInputStream;
};

class VirtualBackend : public Backend {
  public:
    // With defaults, the backend also holds the devices "" selects: "Virtual playback" and
    // "Virtual capture".
    explicit VirtualBackend(bool withDefaults = true);

    std::shared_ptr<VirtualOutput> addOutput(const QString& name);
    std::shared_ptr<VirtualInput> addInput(const QString& name);
    void removeOutput(const std::shared_ptr<VirtualOutput>& d) { std::erase(outputs_, d); }
    void removeInput(const std::shared_ptr<VirtualInput>& d) { std::erase(inputs_, d); }

    std::shared_ptr<VirtualOutput> defaultOut() const { return defaultOut_; }
    std::shared_ptr<VirtualInput> defaultIn() const { return defaultIn_; }

    std::vector<std::shared_ptr<OutputDevice>> outputs() override;
    std::vector<std::shared_ptr<InputDevice>> inputs() override;
    std::shared_ptr<OutputDevice> defaultOutput() override { return defaultOut_; }
    std::shared_ptr<InputDevice> defaultInput() override { return defaultIn_; }

  private:
    std::vector<std::shared_ptr<VirtualOutput>> outputs_;
    std::vector<std::shared_ptr<VirtualInput>> inputs_;
    std::shared_ptr<VirtualOutput> defaultOut_;
    std::shared_ptr<VirtualInput> defaultIn_;
};

}  // namespace platform::sound
