/*
 * Lets sound flow only when the virtual clock moves. Starting a device builds a stream whose
 * Clocked member registers a ticker; each step works out how many frames have come due and passes
 * that number to pull or push. An output then appends what it read to the device's played_, and an
 * input takes samples from the device and writes them to its sink. Streams hold plain references
 * to their devices and change their counters, so a device must outlive its streams.
 */
#include "platform/sound/virtual/VirtualBackend.h"

#include <cmath>
#include <numbers>

#include "platform/Error.h"
#include "platform/VirtualClock.h"
#include "platform/sound/Resampler.h"

namespace platform::sound {

namespace {

// Throws when no clock is installed, which makes the start of any stream fail, since Clocked calls
// this as it is built.
VirtualClock& clock() {
    VirtualClock* c = VirtualClock::current();
    if (!c) throw Error(QStringLiteral("Virtual sound devices need a virtual clock."));
    return *c;
}

// Runs `work(frames)` for the frames at `rate` that each clock step makes due.
class Clocked {
  public:
    template <class F>
    Clocked(int rate, F work) : rate_(rate) {
        VirtualClock& c = clock();
        clock_ = &c;
        start_ = c.now();
        handle_ = c.addTicker([this, work](VirtualClock::Duration now) mutable {
            // Counted from the start rather than per step, so the rounding never adds up: at 11025
            // Hz, steps of 10 ms make 110, 220, 330 and 441 frames due, handed over as 110, 110,
            // 110 and 111.
            const auto due =
                static_cast<uint64_t>((now - start_).count()) * static_cast<uint64_t>(rate_) / 1000;
            if (due > done_) {
                const uint64_t n = due - done_;
                // Moved on before the work runs, so frames are not handed over a second time if
                // the work throws.
                done_ = due;
                work(static_cast<size_t>(n));
            }
        });
    }
    // Uses the clock remembered at the start, not the current one; that clock must still exist
    // here.
    ~Clocked() { clock_->removeTicker(handle_); }
    // The ticker holds this object's address, so a copy would not be the one it calls.
    Clocked(const Clocked&) = delete;
    Clocked& operator=(const Clocked&) = delete;

  private:
    int rate_;
    VirtualClock* clock_;
    VirtualClock::Duration start_{};
    uint64_t done_ = 0;
    int handle_ = 0;
};

}  // namespace

class VirtualOutputStream : public Stream {
  public:
    VirtualOutputStream(VirtualOutput& device, std::shared_ptr<PlaybackSource> source)
        : device_(device),
          source_(std::move(source)),
          clocked_(source_->sampleRate(), [this](size_t n) { pull(n); }) {
        ++device_.active_;
    }
    ~VirtualOutputStream() override {
        // A sound that ran out has already been taken off the count in pull, so it must not be
        // subtracted again.
        if (!ended_) --device_.active_;
    }

  private:
    void pull(size_t n) {
        if (ended_) return;
        const auto ch = static_cast<size_t>(source_->channels());
        buffer_.resize(n * ch);
        const size_t got = source_->read(buffer_.data(), n);
        // Samples are interleaved, so frame i starts at i * ch; for stereo this keeps samples 0,
        // 2, 4 and so on.
        for (size_t i = 0; i < got; ++i) device_.played_.push_back(buffer_[i * ch]);
        // A short read means the end of the sound. The stream object may live on, but later steps
        // do nothing.
        if (got < n) {
            ended_ = true;
            --device_.active_;
        }
    }

    VirtualOutput& device_;
    std::shared_ptr<PlaybackSource> source_;
    std::vector<int16_t> buffer_;
    bool ended_ = false;
    // Declared last so that the source is in place when its rate is read, and so that the ticker
    // is removed before the buffer and source it uses are destroyed.
    Clocked clocked_;
};

class VirtualInputStream : public Stream {
  public:
    VirtualInputStream(VirtualInput& device, std::shared_ptr<CaptureSink> sink)
        : device_(device), sink_(std::move(sink)), clocked_(8000, [this](size_t n) { push(n); }) {
        ++device_.active_;
    }
    ~VirtualInputStream() override { --device_.active_; }
    bool heardSource() const override { return !device_.sourceSilent_; }

  private:
    void push(size_t n) {
        buffer_.resize(n);
        device_.produce(buffer_.data(), n);
        sink_->write(buffer_.data(), n);
    }

    VirtualInput& device_;
    std::shared_ptr<CaptureSink> sink_;
    std::vector<int16_t> buffer_;
    Clocked clocked_;
};

std::unique_ptr<Stream> VirtualOutput::start(std::shared_ptr<PlaybackSource> source) {
    if (!failure_.isEmpty()) throw Error(failure_);
    if (rate_ > 0) source = convertSource(std::move(source), rate_, source->channels());
    // A start refused because of failure_ is not counted.
    ++starts_;
    return std::make_unique<VirtualOutputStream>(*this, std::move(source));
}

std::unique_ptr<Stream> VirtualInput::start(std::shared_ptr<CaptureSink> sink) {
    if (!failure_.isEmpty()) throw Error(failure_);
    return std::make_unique<VirtualInputStream>(*this, std::move(sink));
}

void VirtualInput::setSamples(std::vector<int16_t> samples) {
    samples_ = std::move(samples);
    pos_ = 0;
    // A tone takes precedence in produce, so it must be switched off for the samples to be heard.
    toneHz_ = 0;
}

void VirtualInput::setTone(double hz, int16_t amplitude) {
    toneHz_ = hz;
    toneAmp_ = amplitude;
    tonePhase_ = 0;
}

// The position belongs to the device, not to a stream: a later stream goes on where the last one
// stopped, and two at once divide the samples between them.
void VirtualInput::produce(int16_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (toneHz_ > 0) {
            // Time comes from a whole sample count, so no error builds up. A 1000 Hz tone of
            // amplitude 1000 starts 0, 707, 1000.
            const double t = static_cast<double>(tonePhase_++) / 8000.0;
            out[i] = static_cast<int16_t>(toneAmp_ * std::sin(2 * std::numbers::pi * toneHz_ * t));
        } else {
            out[i] = pos_ < samples_.size() ? samples_[pos_++] : 0;
        }
    }
}

VirtualBackend::VirtualBackend(bool withDefaults) {
    if (withDefaults) {
        defaultOut_ = addOutput(QStringLiteral("Virtual playback"));
        defaultIn_ = addInput(QStringLiteral("Virtual capture"));
    }
}

std::shared_ptr<VirtualOutput> VirtualBackend::addOutput(const QString& name) {
    // The list size goes into the seed so that devices of one name differ: two outputs called
    // "Line" added to an empty backend use virtual/out/Line/0 and virtual/out/Line/1.
    auto d = std::make_shared<VirtualOutput>(DeviceInfo{
        name, stableGuid(QStringLiteral("virtual/out/%1/%2").arg(name).arg(outputs_.size()))});
    outputs_.push_back(d);
    return d;
}

std::shared_ptr<VirtualInput> VirtualBackend::addInput(const QString& name) {
    auto d = std::make_shared<VirtualInput>(DeviceInfo{
        name, stableGuid(QStringLiteral("virtual/in/%1/%2").arg(name).arg(inputs_.size()))});
    inputs_.push_back(d);
    return d;
}

std::vector<std::shared_ptr<OutputDevice>> VirtualBackend::outputs() {
    // A new list of base-class pointers; adding or removing devices later does not change it.
    return {outputs_.begin(), outputs_.end()};
}

std::vector<std::shared_ptr<InputDevice>> VirtualBackend::inputs() {
    return {inputs_.begin(), inputs_.end()};
}

}  // namespace platform::sound
