#include "platform/sound/Resampler.h"

#include <QCoreApplication>

#include <samplerate.h>

#include <algorithm>
#include <cmath>

#include "platform/Error.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::Resampler)
};
}  // namespace

namespace {

// Frames per conversion step: small enough to keep read-ahead and the buffers short, large
// enough that libsamplerate's per-call overhead does not matter.
constexpr size_t kBlock = 512;

// The medium sinc converter keeps speech clean well above telephone bandwidth at a cost of a
// few percent of one core even at 48 kHz stereo.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

float toFloat(int16_t s) {
    return static_cast<float>(s) * (1.0f / 32768.0f);
}

int16_t toInt16(float f) {
    const float scaled = std::nearbyint(f * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Maps `frames` interleaved frames from `from` to `to` channels (the rules in the header).
template <class In, class Out, class Convert>
void mapChannels(const In* in, int from, Out* out, int to, size_t frames, Convert convert) {
    for (size_t f = 0; f < frames; ++f) {
        const In* src = in + f * static_cast<size_t>(from);
        Out* dst = out + f * static_cast<size_t>(to);
        if (to == 1 && from > 1) {
            float sum = 0;
            for (int c = 0; c < from; ++c) sum += static_cast<float>(src[c]);
            dst[0] = convert(static_cast<In>(sum / static_cast<float>(from)));
        } else {
            for (int c = 0; c < to; ++c) dst[c] = convert(src[c % from]);
        }
    }
}

// Returns `rate`, once it and `channels` are known to be usable.
int checkFormat(int rate, int channels) {
    if (rate < 1 || channels < 1)
        throw Error(
            Text::tr("Cannot convert sound to %1 Hz with %2 channels.").arg(rate).arg(channels));
    return rate;
}

// Throws unless the converter can turn `from` Hz into `to` Hz: it takes ratios up to 256 either
// way, so a sound at 1 Hz, 20 Hz or 3 MHz cannot reach an 8000 Hz line.
void checkRatio(int from, int to) {
    if (from != to && !src_is_valid_ratio(static_cast<double>(to) / from))
        throw Error(Text::tr("A sound at %1 Hz cannot be converted to the %2 Hz the device "
                             "plays.")
                        .arg(from)
                        .arg(to));
}

SRC_STATE* newConverter(int channels) {
    int error = 0;
    SRC_STATE* state = src_new(kConverter, channels, &error);
    if (!state)
        throw Error(Text::tr("The sample-rate converter could not be set up (%1).")
                        .arg(QString::fromUtf8(src_strerror(error))));
    return state;
}

// Pulls the source in pieces of at most a block, narrows it to the smaller of the two channel
// counts, converts the rate at that width and widens to the target only at the end, so no more
// channels than needed pass through the converter.
class SourceConverter : public PlaybackSource {
  public:
    SourceConverter(std::shared_ptr<PlaybackSource> source, int rate, int channels)
        : source_(std::move(source)),
          rate_(rate),
          inChannels_(source_->channels()),
          outChannels_(channels),
          midChannels_(std::min(inChannels_, outChannels_)),
          ratio_(static_cast<double>(rate) / source_->sampleRate()),
          raw_(kBlock * static_cast<size_t>(inChannels_)),
          in_(kBlock * static_cast<size_t>(midChannels_)),
          out_(kBlock * static_cast<size_t>(midChannels_)) {
        if (source_->sampleRate() != rate_) state_ = newConverter(midChannels_);
    }
    ~SourceConverter() override {
        if (state_) src_delete(state_);
    }
    SourceConverter(const SourceConverter&) = delete;
    SourceConverter& operator=(const SourceConverter&) = delete;

    int sampleRate() const override { return rate_; }
    int channels() const override { return outChannels_; }
    bool live() const override { return source_->live(); }

    size_t read(int16_t* out, size_t frames) override {
        size_t done = 0;
        while (done < frames && !finished_) {
            const size_t want = std::min(frames - done, kBlock);
            if (pending_ == 0 && !sourceEnded_) refill(want);
            size_t made = 0;
            if (state_) {
                SRC_DATA d{};
                d.data_in = in_.data() + offset_ * static_cast<size_t>(midChannels_);
                d.input_frames = static_cast<long>(pending_);
                d.data_out = out_.data();
                d.output_frames = static_cast<long>(want);
                d.end_of_input = sourceEnded_ ? 1 : 0;
                d.src_ratio = ratio_;
                if (src_process(state_, &d) != 0 ||
                    (d.input_frames_used == 0 && d.output_frames_gen == 0 && pending_ > 0)) {
                    // A converter that fails or stalls ends the sound here; the source is told,
                    // so that whoever waits for its end does not wait for ever.
                    finished_ = true;
                    source_->abandon();
                    break;
                }
                offset_ += static_cast<size_t>(d.input_frames_used);
                pending_ -= static_cast<size_t>(d.input_frames_used);
                made = static_cast<size_t>(d.output_frames_gen);
                mapChannels(out_.data(), midChannels_,
                            out + done * static_cast<size_t>(outChannels_), outChannels_, made,
                            toInt16);
            } else {
                made = std::min(want, pending_);
                mapChannels(in_.data() + offset_ * static_cast<size_t>(midChannels_), midChannels_,
                            out + done * static_cast<size_t>(outChannels_), outChannels_, made,
                            toInt16);
                offset_ += made;
                pending_ -= made;
            }
            done += made;
            // At the end, the converter's tail is out once it gives nothing more.
            if (sourceEnded_ && pending_ == 0 && (made == 0 || !state_)) finished_ = true;
        }
        return done;
    }

  private:
    // Takes from the source only about what the wanted output needs, so that the source's own
    // position (and its end) stays close to what the device has actually been given.
    void refill(size_t wantOut) {
        const auto need = static_cast<size_t>(std::ceil(static_cast<double>(wantOut) / ratio_)) + 1;
        const size_t ask = std::clamp<size_t>(need, 1, kBlock);
        const size_t got = source_->read(raw_.data(), ask);
        if (got < ask) sourceEnded_ = true;
        mapChannels(raw_.data(), inChannels_, in_.data(), midChannels_, got, toFloat);
        pending_ = got;
        offset_ = 0;
    }

    std::shared_ptr<PlaybackSource> source_;
    int rate_;
    int inChannels_;
    int outChannels_;
    int midChannels_;
    double ratio_;
    SRC_STATE* state_ = nullptr;
    std::vector<int16_t> raw_;
    std::vector<float> in_;
    std::vector<float> out_;
    size_t pending_ = 0;  // converted-width input frames not yet consumed, from offset_
    size_t offset_ = 0;
    bool sourceEnded_ = false;
    bool finished_ = false;
};

}  // namespace

std::shared_ptr<PlaybackSource> convertSource(std::shared_ptr<PlaybackSource> source, int rate,
                                              int channels) {
    checkFormat(rate, channels);
    checkFormat(source->sampleRate(), source->channels());
    if (source->sampleRate() == rate && source->channels() == channels) return source;
    checkRatio(source->sampleRate(), rate);
    return std::make_shared<SourceConverter>(std::move(source), rate, channels);
}

CaptureConverter::CaptureConverter(std::shared_ptr<CaptureSink> sink, int rate, int channels)
    : sink_(std::move(sink)),
      channels_(channels),
      ratio_((checkRatio(checkFormat(rate, channels), kRate), static_cast<double>(kRate) / rate)),
      in_(kBlock),
      // Room for all that one block of input can make, so that a device slower than 8000 Hz
      // needs no more calls than a faster one.
      out_(kBlock * static_cast<size_t>(std::ceil(std::max(1.0, ratio_))) + 16),
      samples_(out_.size()) {
    if (rate != kRate) state_ = newConverter(1);
}

CaptureConverter::~CaptureConverter() {
    if (state_) src_delete(state_);
}

void CaptureConverter::write(const int16_t* samples, size_t frames) {
    while (frames > 0) {
        const size_t n = std::min(frames, kBlock);
        mapChannels(samples, channels_, in_.data(), 1, n, toFloat);
        samples += n * static_cast<size_t>(channels_);
        frames -= n;
        if (!state_) {
            mapChannels(in_.data(), 1, samples_.data(), 1, n, toInt16);
            sink_->write(samples_.data(), n);
            continue;
        }
        // A device slower than 8000 Hz makes more output than input: drain until all is used.
        size_t used = 0;
        while (used < n) {
            SRC_DATA d{};
            d.data_in = in_.data() + used;
            d.input_frames = static_cast<long>(n - used);
            d.data_out = out_.data();
            d.output_frames = static_cast<long>(out_.size());
            d.src_ratio = ratio_;
            if (src_process(state_, &d) != 0) return;
            used += static_cast<size_t>(d.input_frames_used);
            const auto made = static_cast<size_t>(d.output_frames_gen);
            if (made > 0) {
                mapChannels(out_.data(), 1, samples_.data(), 1, made, toInt16);
                sink_->write(samples_.data(), made);
            }
            if (d.input_frames_used == 0 && made == 0) break;
        }
    }
}

}  // namespace platform::sound
