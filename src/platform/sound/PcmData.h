#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace platform::sound {

// A whole decoded sound file: interleaved signed 16-bit frames at the file's own rate.
class PcmData {
  public:
    PcmData(int rate, int channels, std::vector<int16_t> samples)
        : rate_(rate), channels_(channels), samples_(std::move(samples)) {}

    // Reads a WAV file with libsndfile. Throws platform::Error with a description of what is
    // wrong with the file.
    static PcmData fromWavFile(const QString& path);

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    size_t frames() const {
        return channels_ ? samples_.size() / static_cast<size_t>(channels_) : 0;
    }
    const int16_t* data() const { return samples_.data(); }

  private:
    int rate_;
    int channels_;
    std::vector<int16_t> samples_;
};

}  // namespace platform::sound
